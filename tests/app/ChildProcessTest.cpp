// The harness that runs the executable for the end-to-end tests: what it reads, the status it
// returns, that nothing it started outlives it or the test process, and the stacks a fired guard
// shows.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace {

using testsupport::ChildProcess;

// A hang guard: only bounds a wait for an event.
constexpr std::chrono::seconds kGuard{120};

/// The processes of the group `group` that still run (zombies left to their parent do not count).
int living(pid_t group) {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        if (pgrp == group && state != "Z" && state != "X") ++count;
    }
    if (proc) closedir(proc);
    return count;
}

/// Waits until nothing of the group runs any more; false after the guard.
bool groupEnds(pid_t group) {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (living(group) > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ChildProcess, ReadsLinesInOrderAndEndsWithTheCommandsStatus) {
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"echo one; echo two; exit 0", 0},
        {"echo one; echo two; exit 3", 3},
        {"echo one; echo two; kill -KILL $$", 128 + SIGKILL},  // ended by a signal
    };
    for (Case const& c : cases) {
        ChildProcess child({"sh", "-c", c.script});
        EXPECT_TRUE(child.waitForLine("two", kGuard)) << c.script;
        EXPECT_EQ(child.wait(kGuard), c.status) << c.script;
        EXPECT_EQ(child.output(), "one\ntwo\n") << c.script;
    }
    // Output that ends without the line asked for is no hang: no guard fires.
    ChildProcess quiet({"sh", "-c", "echo one"});
    EXPECT_FALSE(quiet.waitForLine("two", kGuard));
    EXPECT_EQ(quiet.output(), "one\n");
}

TEST(ChildProcess, NothingStartedOutlivesTheHarnessNorTheTestProcess) {
    // A command that leaves a process of its own behind, as an X server or a peer would.
    const std::vector<std::string> lingering = {"sh", "-c", "sleep 600 & echo started; sleep 600"};
    pid_t group = 0;
    {
        ChildProcess child(lingering);
        ASSERT_TRUE(child.waitForLine("started", kGuard));
        group = child.pid();
        EXPECT_GE(living(group), 3);  // the keeper, the shell, the sleeps
    }
    EXPECT_TRUE(groupEnds(group)) << "the harness left its command running";

    // A test process that dies without its destructors (a crash, CTest's kill).
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    if (test == 0) {
        close(report[0]);
        ChildProcess child(lingering);
        child.waitForLine("started", kGuard);
        const pid_t started = child.pid();
        if (write(report[1], &started, sizeof started) != sizeof started) _exit(1);
        raise(SIGKILL);
    }
    close(report[1]);
    pid_t orphaned = 0;
    ASSERT_EQ(read(report[0], &orphaned, sizeof orphaned), ssize_t(sizeof orphaned));
    close(report[0]);
    waitpid(test, nullptr, 0);
    EXPECT_TRUE(groupEnds(orphaned)) << "the command outlived the test process";
}

TEST(ChildProcess, AFiredGuardSaysWhatItWaitedForWithTheStacksOfTheProgramNamed) {
    ChildProcess child({"sh", "-c", "echo waiting; exec sleep 600"});
    child.diagnose("sleep");
    ASSERT_TRUE(child.waitForLine("waiting", kGuard));
    EXPECT_FALSE(child.waitForLine("never", std::chrono::seconds(1)));
    EXPECT_EQ(child.wait(std::chrono::seconds(1)), -1);
    const std::string& said = child.output();
    EXPECT_NE(said.find("*** hang guard fired waiting for \"never\"\n--- stacks of sleep ("), std::string::npos)
        << said;
    EXPECT_NE(said.find("*** hang guard fired waiting for the end\n"), std::string::npos) << said;
    // With gdb there, the stack of sleep's thread.
    if (std::system("command -v gdb >/dev/null 2>&1") == 0) {
        EXPECT_NE(said.find("\n#0 "), std::string::npos) << said;
    }
}

}  // namespace
