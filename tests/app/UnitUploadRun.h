// What the suites of uploads to a unit share (a plain unit beside a full one, leftovers of killed and
// cut uploads): the folders of a run that a later start with the same home reuses, the demonstration
// unit and its files, a store that offers a firmware image made at run time, the script steps of
// each upload the screens make, and what the unit holds and was sent afterwards.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/PresetNames.h"

namespace unitupload {

using Clock = std::chrono::steady_clock;

/// Points the application's home and every folder of its own at `scratch`, leaving what a run
/// before left there: a start after it finds the same records and files.
inline void useRunFolders(std::filesystem::path const& scratch) {
    for (char const* folder : {"config", "data", "cache", "state", "home"})
        std::filesystem::create_directories(scratch / folder);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
}

/// A fresh run folder named `name` with the demonstration's unit and store folders in it (`demo`:
/// demo/ftp and demo/store), and a local preset "Club Night" (slot 12's file) for the preset screen.
struct RunFolders {
    std::filesystem::path scratch;
    std::filesystem::path demo;
    std::filesystem::path ftp() const { return demo / "ftp"; }
    std::filesystem::path store() const { return demo / "store"; }
};

inline RunFolders freshRunFolders(std::string const& name) {
    RunFolders folders;
    folders.scratch = apptest::prepareRun(name);
    useRunFolders(folders.scratch);
    folders.demo = apptest::demoFolders(folders.scratch);
    if (folders.demo.empty()) return folders;
    const std::filesystem::path presets = folders.scratch / "data/rz4control/Presets";
    std::filesystem::create_directories(presets);
    std::filesystem::copy_file(folders.ftp() / "presets/Preset_12.preset", presets / "Club Night");
    return folders;
}

/// The file's bytes; empty when it cannot be read.
inline std::string contentOf(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The demonstration unit at `address`, whose slot names follow the files in `ftpRoot`/presets.
inline std::unique_ptr<fakeunit::FakeUnit> startUnit(std::string const& address,
                                                     std::filesystem::path const& ftpRoot) {
    fakeunit::FakeUnit::Options options;
    options.address = address;
    options.ftpRoot = ftpRoot.string();
    options.presetNameReader = &fakeunit::readPresetName;
    auto unit = std::make_unique<fakeunit::FakeUnit>(apptest::demoUnit());
    unit->start(options);
    return unit;
}

/// Puts `image` into the store folder as "image.tar" and an update list that offers it at `store`.
inline void offerImage(std::filesystem::path const& storeFolder, rz4test::HttpPeer const& store,
                       std::string const& image) {
    std::filesystem::create_directories(storeFolder / "vexo-rz4-update");
    std::ofstream(storeFolder / "image.tar", std::ios::binary) << image;
    std::ofstream(storeFolder / "vexo-rz4-update/update.xml")
        << apptest::updateList(store.url() + "image.tar");
}

/// The command line of a run against the unit at `address`, its FTP server and store.
inline std::vector<std::string> commandOf(std::string const& address, rz4test::FtpPeer const& ftp,
                                          rz4test::HttpPeer const& store,
                                          std::filesystem::path const& script) {
    return apptest::underXvfbWithErrors({"--interface", address, "--ftp-port", std::to_string(ftp.port()),
                                         "--store-url", store.url(), "--script", script.string()});
}

/// How a run of the executable on a script ended, with the FTP commands its unit received.
struct ScriptRun {
    bool done = false;  ///< the script said "done"
    int code = -1;
    std::string out;
    std::vector<std::string> commands;
};

/// Runs the executable on `script` against `unit` at `address`, its FTP server and store, with the
/// pause before a reboot `restartDelay` seconds; the unit is stopped once the run ended.
inline ScriptRun runScript(std::string const& address, fakeunit::FakeUnit& unit, rz4test::FtpPeer const& ftp,
                           rz4test::HttpPeer const& store, std::filesystem::path const& script,
                           const char* restartDelay) {
    setenv("RZ4_RESTART_DELAY", restartDelay, 1);
    apptest::Application app(commandOf(address, ftp, store, script));
    unsetenv("RZ4_RESTART_DELAY");
    ScriptRun run;
    run.done = app.waitForLine("script: done", apptest::kReachGuard);
    run.code = app.wait(apptest::kEndGuard);
    unit.stop();
    run.out = app.output();
    run.commands = ftp.commands();
    return run;
}

// --- Script steps of each upload ---

/// The local preset "Club Night" sent into slot `slot` (1 to 9) by "< Transfer", up to the name
/// dialog's OK, which starts the upload.
inline std::string presetUploadStarted(int slot) {
    const std::string n = std::to_string(slot);
    return apptest::kToPresets + "touch-row 2 1\nwait-row 2 1\ntouch-row 1 " + n + "\nwait-row 1 " + n +
           "\nwait-enabled 1000\ntouch-node 1000\nwait-text Overwrite preset 0" + n + "\nkey return\n";
}

/// The same, done once the unit reloaded the slot from the file it now holds.
inline std::string presetIntoSlot(int slot) {
    return presetUploadStarted(slot) + "wait-no-dialog\nwait-value \\\\Storage\\Presets\\SV\\Name_" +
           std::to_string(slot) + " \"Club Night\"\n";
}

inline const std::string kPresetIntoSlot5 = presetIntoSlot(5);

/// On the tunings page the group only the store has (Borrow Mini) chosen and the changes applied.
inline const std::string kApplyTunings = apptest::kToManageTunings +
                                         "wait-shown TuningsTable\n"
                                         "touch-id UpdateFromCloud\n"
                                         "wait-text Borrow Mini\n"
                                         "wait-shown TuningsTable\n"
                                         "wait-update\n"
                                         "touch-row 2 1\n"
                                         "wait-row 2 1\n"
                                         "wait-shown Action1\n"
                                         "touch-id Action1\n"
                                         "wait-update\n"
                                         "touch-id MenuApply\n"
                                         "wait-page SetupMenu\n"
                                         "wait-message Changes applied\n";

/// From the utilities screen into the update: check, download and send the image.
inline const std::string kStartFirmwareUpdate = apptest::kToUtilities + "touch-id updateWithCheckButton\n";

// --- What the unit holds and was sent ---

/// The paths (relative to `root`) of our temporary uploads anywhere under the unit's FTP root. Each is
/// made relative by its name alone: the server may rename a file of its own while it is listed.
inline std::vector<std::string> temporaryUploadsIn(std::filesystem::path const& root) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().rfind(".rz4-upload-", 0) == 0)
            found.push_back(it->path().lexically_relative(root).string());
    return found;
}

/// The commands among a peer's record that start with `start`, in order.
inline std::vector<std::string> commandsStarting(std::vector<std::string> const& lines,
                                                 std::string const& start) {
    std::vector<std::string> found;
    for (std::string const& line : lines)
        if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
}

/// The commands the unit was sent, one a line, for a failure's message (all of them: the printer of
/// the test library cuts a long list short).
inline std::string shown(std::vector<std::string> const& commands) {
    std::string text = "\nthe unit was sent:\n";
    for (std::string const& command : commands) text += "  " + command + "\n";
    return text;
}

/// The paths (relative to `root`) of every hidden file or folder under the unit's FTP root: ours
/// under a temporary name, or the server's own.
inline std::vector<std::string> hiddenFilesIn(std::filesystem::path const& root) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().rfind('.', 0) == 0)
            found.push_back(it->path().lexically_relative(root).string());
    return found;
}

/// How many times the unit was told to reboot.
inline size_t reboots(fakeunit::FakeUnit const& unit) {
    size_t count = 0;
    for (fakeunit::ReceivedLine const& line : unit.receivedLines())
        count += line.text.find("Reboot") != std::string::npos;
    return count;
}

/// Sends `signal` to the application's own process (not the display server around it).
inline void signalApplication(apptest::Application& app, int signal) {
    const std::vector<pid_t> executable = app.members("rz4control");
    ASSERT_EQ(executable.size(), 1u);
    EXPECT_EQ(kill(executable[0], signal), 0);
}

/// Whether the FTP server at `host`:`port` greets a new session of ours with 220, rather than
/// turning it away (421) while it still serves another one.
inline bool greetsANewSession(std::string const& host, unsigned int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    std::string greeting;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char buffer[256];
        while (greeting.find('\n') == std::string::npos) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            greeting.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return greeting.rfind("220", 0) == 0;
}

/// Whether the unit was told to reboot.
inline bool rebooted(fakeunit::FakeUnit const& unit) {
    for (fakeunit::ReceivedLine const& line : unit.receivedLines())
        if (line.text.find("Reboot") != std::string::npos) return true;
    return false;
}

/// Polls `happened` until it holds; false after the hang guard.
template <typename Event>
bool waitFor(Event happened, std::chrono::seconds guard) {
    for (auto end = Clock::now() + guard; Clock::now() < end;) {
        if (happened()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return happened();
}

}  // namespace unitupload
