// A data-file transfer that stalls on the unit is stopped by the user at once: by Escape, and by a
// close request (SDL turns SIGTERM into the same quit event as the window's close button), after
// which the application exits. Neither waits for the transfer's own stall limit, and no partial
// file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::demoFolders;
using apptest::demoUnit;
using apptest::kToHomeSettled;
using apptest::prepareRun;
using apptest::underXvfb;
using Clock = std::chrono::steady_clock;

// As root, the run's address and the fake unit's port are the test process's own.
::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

const std::string kToTheTunings = kToHomeSettled +
                                  "touch-tile Wizard\n"
                                  "wait-screen 20 30\n"
                                  "wait-page MainMenu\n"
                                  "touch-id WizardSelectSetup\n"
                                  "wait-page SetupMenu\n"
                                  "say ready\n"
                                  "touch-id SetupManageTunings\n";

/// "DISPLAY=... XAUTHORITY=... " of the X server the executable runs on (its launcher chose the
/// display), read from its environment.
std::string displayOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string found;
    for (std::string entry; std::getline(in, entry, '\0');)
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("XAUTHORITY=", 0) == 0)
            found += "'" + entry + "' ";
    return found;
}

/// True once the unit received a RETR (the stalled fetch has begun); waits at most `guard`.
bool waitForFetch(rz4test::FtpPeer const& ftp, std::chrono::seconds guard) {
    for (auto end = Clock::now() + guard; Clock::now() < end;) {
        for (std::string const& command : ftp.commands())
            if (command.rfind("RETR ", 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(TransferCancel, EscapeOrACloseRequestEndsAStalledTransferAtOnce) {
    for (std::string const how : {"escape", "close"}) {
        SCOPED_TRACE(how);
        fakeunit::FakeUnit::Options options;
        options.address = "127.0.31.41";
        fakeunit::FakeUnit unit(demoUnit());
        unit.start(options);
        const std::filesystem::path scratch = prepareRun("transfer-cancel-" + how);
        const std::string folders = demoFolders(scratch);
        ASSERT_FALSE(folders.empty());
        rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {"--stall", "RETR"});
        rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address(), folders + "/store");
        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToTheTunings << "wait-message Network error...\nsay stopped\nquit\n";
        Application app(underXvfb({"--interface", unit.address(), "--ftp-port", std::to_string(ftp.port()),
                                   "--store-url", store.url(), "--script", script}));
        ASSERT_TRUE(app.waitForLine("script: ready", std::chrono::seconds(120))) << app.output();
        ASSERT_TRUE(waitForFetch(ftp, std::chrono::seconds(60))) << app.output();
        const std::vector<pid_t> executable = app.members("rz4control");
        ASSERT_EQ(executable.size(), 1u);
        const auto asked = Clock::now();
        if (how == "escape") {
            const std::string command = "env " + displayOf(executable[0]) + "xdotool key Escape";
            ASSERT_EQ(std::system(command.c_str()), 0);
            // The page says the transfer failed, and the script goes on to its end.
            EXPECT_TRUE(app.waitForLine("script: stopped", apptest::kEndGuard)) << app.output();
        } else {
            ASSERT_EQ(kill(executable[0], SIGTERM), 0);
        }
        // "At once" is the single fetch below: a transfer left to its stall limit tries again. The
        // guard only ends a hung run; a sanitized exit on a loaded machine (the leak check
        // symbolizes what it finds) can take most of a minute.
        const int code = app.wait(apptest::kEndGuard);
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        std::printf("%s: the process was gone %.2f s after the request\n", how.c_str(), seconds);
        unit.stop();
        EXPECT_EQ(code, 0) << app.output();
        // One attempt, stopped: never the three the stall limit would have run.
        int fetches = 0;
        std::string fetched;
        for (std::string const& command : ftp.commands())
            if (command.rfind("RETR ", 0) == 0) ++fetches, fetched = command.substr(command.rfind('/') + 1);
        EXPECT_EQ(fetches, 1);
        // The application has ended: no copy of the stopped file, whole or partial (a hidden
        // temporary), is where data files go (the data folder) or in the cache.
        ASSERT_FALSE(fetched.empty());
        for (char const* folder : {"data", "cache"})
            for (auto const& entry : std::filesystem::recursive_directory_iterator(scratch / folder)) {
                const std::string name = entry.path().filename().string();
                EXPECT_NE(name[0], '.') << entry.path();
                EXPECT_EQ(name.find(fetched), std::string::npos) << entry.path();
            }
    }
}

}  // namespace
