#include "app/AppServices.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "controls/binding/ControlServices.h"
#include "controls/table/DeviceDefinition.h"
#include "core/Diagnostics.h"
#include "core/values/KivValue.h"
#include "datafiles/FTPFileManager.h"
#include "formats/presets/FileSystem.h"
#include "framework/model/base/CCObject.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCScheduler.h"
#include "graphs/GraphRegistration.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/NetPath.h"
#include "presets/FirmwareUpdate.h"
#include "presets/PresetLayer.h"
#include "presets/UtilitiesLayer.h"
#include "screens/CompressorLayer.h"
#include "screens/CrossoverLayer.h"
#include "screens/DelayLayer.h"
#include "screens/GEQLayer.h"
#include "screens/HelpLayer.h"
#include "screens/InputOutputMeterLayer.h"
#include "screens/LimiterLayer.h"
#include "screens/PEQLayer.h"
#include "screens/RTALayer.h"
#include "screens/SignalGeneratorLayer.h"
#include "screens/SubHarmonicSynthLayer.h"
#include "screens/ZRNLayer.h"
#include "shell/ControlLayer.h"
#include "shell/FileManagerService.h"
#include "shell/FirmwareService.h"
#include "shell/HomeLayer.h"
#include "shell/ScreenTable.h"
#include "shell/StartLayer.h"
#include "shell/discovery/DiscoLayer.h"
#include "wizard/WizardLayer.h"
#include "wizard/WizardWidgets.h"

namespace {

/// The "Reboot" mirror of the latest reboot still owed an answer, and its unit; written on the
/// upload's worker, read and cleared on the main thread, always under the manager's lock.
struct SentReboot {
    std::shared_ptr<Tarnhollow::GuiSV> mirror;
    Tarnhollow::NetPath unit;
};

SentReboot& sentReboot() {
    static SentReboot sent;
    return sent;
}

/// True once the reboot sent no longer needs the application: the unit answered it (its reply
/// comes back as the new value) or its connection dropped (the unit restarts; a connection made
/// since is another one, to a unit that has restarted). The manager's lock is held.
bool rebootSettled(SentReboot const& sent, Tarnhollow::ControllerManager& manager) {
    return (sent.mirror->isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING) &&
            sent.mirror->getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() == "Yes") ||
           !manager.isConnected(sent.unit);
}

/// Forgets the reboot sent as soon as it is settled, each frame on the main thread: a later exit
/// then waits for nothing it does not owe.
class RebootWatch : public fw::CCObject {
public:
    void update(float) override {
        Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
        std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
        SentReboot& sent = sentReboot();
        if (sent.mirror && rebootSettled(sent, manager)) sent = SentReboot();
    }
};

/// The link's output thread writes the reboot a moment after it is queued, and stopping the link
/// closes the socket at once: the application ends only once the reboot is settled, or the wait is
/// over.
void waitForTheRebootToLeave() {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(AppServices::REBOOT_ANSWER_SECONDS);
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
            SentReboot& sent = sentReboot();
            if (!sent.mirror) return;
            manager.process();
            if (rebootSettled(sent, manager)) {
                sent = SentReboot();
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                diag::error("rz4control: the unit did not answer the reboot");
                sent = SentReboot();
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

void AppServices::install() {
    ScreenTable::setCreator(1, [] { return StartLayer::create(); });
    ScreenTable::setCreator(2, [] { return DiscoLayer::create(); });
    ScreenTable::setCreator(3, [] { return HomeLayer::create(); });
    ScreenTable::setCreator(4, [] { return HelpLayer::create(); });
    ScreenTable::setCreator(7, [] { return InputOutputMeterLayer::create(); });
    ScreenTable::setCreator(8, [] { return PEQLayer::create(); });
    ScreenTable::setCreator(9, [] { return GEQLayer::create(); });
    ScreenTable::setCreator(12, [] { return SignalGeneratorLayer::create(); });
    ScreenTable::setCreator(13, [] { return SubHarmonicSynthLayer::create(); });
    ScreenTable::setCreator(14, [] { return CompressorLayer::create(); });
    ScreenTable::setCreator(18, [] { return LimiterLayer::create(); });
    ScreenTable::setCreator(16, [] { return CrossoverLayer::create(); });
    ScreenTable::setCreator(20, [] { return WizardLayer::create(); });
    ScreenTable::setCreator(10, [] { return ZRNLayer::create(); });
    ScreenTable::setCreator(11, [] { return RTALayer::create(); });
    ScreenTable::setCreator(15, [] { return DelayLayer::create(); });
    ScreenTable::setCreator(17, [] { return PEQLayer::create(); });
    ScreenTable::setCreator(19, [] { return DelayLayer::create(); });
    ScreenTable::setOnOffRebuild(&HomeLayer::rebuildOnOff);
    ScreenTable::setCreator(5, [] { return UtilitiesLayer::create(); });
    ScreenTable::setCreator(6, [] { return PresetLayer::create(); });
    ScreenTable::setPresetReset(&PresetLayer::reset);
    FileSystem::setWritablePath(fw::CCFileUtils::sharedFileUtils()->getWritablePath());
    GraphRegistration::registerGraphs();
    WizardWidgets::registerFactories();

    FileManagerService::setInstance(FTPFileManager::getInstance());

    FirmwareUpdate* firmware = FirmwareUpdate::getInstance();
    firmware->setStoreUrl(FTPFileManager::getStoreUrl());
    firmware->setFtpPort(ControlServices::unitFtpPort);
    firmware->setUnitSource([] {
        DeviceDefinition const& unit = ControlLayer::_deviceDefinition;
        return FirmwareUpdate::Unit{unit.address, unit.version};
    });
    firmware->setRebootSender(&AppServices::sendReboot);
    // Tests hold the pause before the reboot as long as they need (seconds, 0 up to an hour).
    if (const char* delay = std::getenv("RZ4_RESTART_DELAY")) {
        char* end = nullptr;
        const double seconds = std::strtod(delay, &end);
        if (end != delay && *end == '\0' && seconds >= 0 && seconds <= 3600)
            firmware->setRestartDelay(seconds);
    }
    FirmwareService::setInstance(firmware);
    // Made once and kept for the run, as the scheduler's target.
    static RebootWatch* watch = new RebootWatch();
    fw::CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(watch, 0, false);
}

void AppServices::sendReboot(std::string const& address) {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    Tarnhollow::NetPath path;
    path.setNode(address);
    path.setVD("Node");
    path.setSV("Reboot");
    std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
    std::shared_ptr<Tarnhollow::GuiSV> reboot = manager.getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType);
    reboot->setValue(Tarnhollow::SV_ASPECT_STRING, OV4::KivValue(OV4::KivString("Yes")));
    Tarnhollow::NetPath unit;
    unit.setNode(address);
    sentReboot() = SentReboot{reboot, unit};
}

void AppServices::shutdown() {
    if (FirmwareService* firmware = FirmwareService::getInstance()) firmware->shutdown();
    waitForTheRebootToLeave();
}
