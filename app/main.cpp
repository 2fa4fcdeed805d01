// rz4control: opens the window and runs the application.
//
// The options are CommandLine's (rz4control --help lists them). With --frames it draws N frames,
// writes the last one to FILE as a PNG when asked, and exits 0. --interface restricts the networks
// the discovery screen searches to those given; without it every IPv4 network of the machine is
// searched. --script drives the application from a file of steps (TestScript) for the end-to-end
// tests; a failed step makes the exit code 3. A wrong command line exits 2, a failed start 1.
// SIGTERM, SIGINT and SIGHUP end the application as closing its window does; either way every worker
// is stopped and joined before main returns, within 10 s (AppServices::shutdown). SIGPIPE is ignored:
// a peer that drops the connection fails the write, never ends the process mid-upload.
// Resources are found as AppController::resourceRoot says. Help, version and a wrong command line are
// the program's own output and written here directly; everything else reports through the diagnostics
// sink (Diagnostics.h), which also receives the framework's log.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/TestScript.h"
#include "controls/binding/ControlServices.h"
#include "core/Diagnostics.h"
#include "datafiles/FTPFileManager.h"
#include "framework/io/TemporaryFiles.h"
#include "framework/model/base/CCLog.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/UserFolders.h"
#include "framework/platform/TerminationSignals.h"
#include "link/ControllerManager.h"
#include "presets/PresetTransfer.h"
#include "shell/discovery/NetworkInterfaces.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitUploadRecords.h"

// The framework's shared application, made before main runs.
static AppDelegate s_sharedApplication;

// Every worker ends and is joined before the process does, so that nothing runs beside what the
// exit does (the sanitizers' checks among it) and nothing is left half-done on the unit. The
// services go first: a reboot they still owe the unit goes through the device link.
static void stopWorkers() {
    try {
        AppServices::shutdown();
    } catch (const std::exception& e) {
        diag::error(std::string("rz4control: stopping the services: ") + e.what());
    }
    try {
        ControlServices::getCtrlMgr()->stop();
    } catch (const std::exception& e) {
        diag::error(std::string("rz4control: stopping the device link: ") + e.what());
    }
}

/// Where this application uploads to a unit, the names it writes there and the most it sends: a
/// record of a leftover may name nothing else. The firmware image goes to the unit's first folder
/// as "updRZ4Tar".
static std::vector<UnitUploadRecords::Place> unitUploadPlaces() {
    auto presetSlot = [](std::string const& name) {
        for (int slot = 1; slot <= 100; ++slot)
            if ("presets/" + name == PresetTransfer::slotPath(slot)) return true;
        return false;
    };
    // A data file keeps the name it has; a record's own check of a plain name is the one it needs.
    auto dataFile = [](std::string const&) { return true; };
    return {
        {"presets/", presetSlot, TransferLimits::preset().maxBytes},
        {"", [](std::string const& name) { return name == "updRZ4Tar"; },
         TransferLimits::firmwareImage().maxBytes},
        {FTPFileManager::remotePathForItemType(FTPFileManager::SPEAKER_TUNING) + "/", dataFile,
         TransferLimits::dataFile().maxBytes},
        {FTPFileManager::remotePathForItemType(FTPFileManager::AMPLIFIER_DATA) + "/", dataFile,
         TransferLimits::dataFile().maxBytes},
    };
}

int main(int argc, char** argv) {
    CommandLine options;
    try {
        options = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const CommandLine::Error& e) {
        std::cerr << "rz4control: " << e.what() << "\n\n" << CommandLine::usage();
        return 2;
    }
    if (options.action == CommandLine::Action::HELP) {
        std::cout << CommandLine::usage();
        return 0;
    }
    if (options.action == CommandLine::Action::VERSION) {
        std::cout << CommandLine::version() << '\n';
        return 0;
    }
    if (!options.interfaces.empty())
        NetworkInterfaces::setSource(NetworkInterfaces::fixed(options.interfaces));
    if (options.ftpPort) ControlServices::unitFtpPort = static_cast<unsigned int>(options.ftpPort);
    // The data-file manager keeps the store's address; the firmware update takes it from there.
    if (!options.storeUrl.empty()) FTPFileManager::setStoreUrl(options.storeUrl);

    // From here a SIGTERM, SIGINT or SIGHUP (its terminal closed) ends the application as closing
    // its window does, and a write to a dropped connection is an error it returns.
    fw::TerminationSignals::install();
    // The framework cannot see the sink, so its log is handed on here, once, before anything draws.
    fw::setLogHandler([](std::string const& line) { diag::error(line); });
    try {
        // Earlier versions kept presets and data files in the cache folder, which cleaners empty.
        fw::CCFileUtils::sharedFileUtils()->moveUserFilesOutOfCache();
        // A run that crashed or was killed mid-transfer left its temporary files behind; a copy
        // still running owns its own, so each folder is claimed for this run and swept only when no
        // other copy holds it. The folders are made first, so that a claim always has one to hold.
        for (std::string const& folder : {fw::UserFolders::data(), fw::UserFolders::cache()})
            if (!folder.empty() && fw::UserFolders::makeFolders(folder)) fw::claimFolderForThisRun(folder);
        // What this run puts on a unit under a temporary name is recorded until it is gone again,
        // so that the next transfer to that unit, in this run or a later one, removes what a killed
        // run left there; the records' own half-written files are swept like the other folders'.
        if (std::string const state = fw::UserFolders::state();
            !state.empty() && fw::UserFolders::makeFolders(state)) {
            std::string const records = state + "/unit-uploads";
            if (fw::UserFolders::makeFolders(records)) {
                fw::claimFolderForThisRun(records);
                UnitUploadRecords::setFolder(records);
            }
        }
        AppServices::install();
        UnitUploadRecords::setPlaces(unitUploadPlaces());
        TestScript* script = nullptr;
        if (!options.script.empty()) {
            script = TestScript::load(options.script);
            script->retain();
            script->install();
        }
        int code = 0;
        {
            AppController controller(options.loop);
            code = controller.applicationDidFinishLaunching();
        }
        stopWorkers();
        const bool failed = script && script->failed();
        if (script) script->release();
        return failed ? 3 : code;
    } catch (const std::exception& e) {
        stopWorkers();
        diag::error(std::string("rz4control: ") + e.what());
        return 1;
    }
}
