// A command run in a process group of its own, its standard output read line by line, for tests
// that drive the real executable. The group never outlives the test: the destructor kills it, and a
// keeper process inside the group kills it when the test process dies in any other way (a crash, a
// kill by CTest's time-out). When a test's hang guard fires, stacks() shows where every thread of
// the named program stands (by gdb, when it is installed).
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    /// Starts `command` (found on PATH). Standard error stays the test's.
    explicit ChildProcess(std::vector<std::string> const& command) {
        std::vector<char*> argv;
        for (std::string const& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        const pid_t test = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here on: the test process has threads.
            setpgid(0, 0);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            sigset_t keeperSignals;
            sigemptyset(&keeperSignals);
            sigaddset(&keeperSignals, SIGCHLD);
            sigaddset(&keeperSignals, SIGTERM);
            sigset_t before;
            sigprocmask(SIG_BLOCK, &keeperSignals, &before);
            const pid_t command = fork();
            if (command == 0) {
                sigprocmask(SIG_SETMASK, &before, nullptr);
                execvp(argv[0], argv.data());
                _exit(127);
            }
            keep(command, test);
        }
        close(out[1]);
        fd_ = out[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    /// Reads output until a line equal to `line` arrives; false at the end of the output or after
    /// the hang guard.
    bool waitForLine(std::string const& line, std::chrono::seconds guard) {
        const auto deadline = Clock::now() + guard;
        for (;;) {
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                const std::string got = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                output_ += got + "\n";
                if (got == line) return true;
            }
            if (!readSome(deadline)) break;
        }
        if (Clock::now() >= deadline) guardFired("waiting for \"" + line + "\"");
        return false;
    }
    /// The exit status once the process ends (128 + the signal when a signal ended it); -1 when it
    /// did not end before the hang guard.
    int wait(std::chrono::seconds guard) {
        const auto deadline = Clock::now() + guard;
        while (readSome(deadline)) {
        }
        output_ += pending_;
        pending_.clear();
        int status = 0;
        for (;;) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= deadline) break;
            usleep(20000);
        }
        guardFired("waiting for the end");
        return -1;
    }
    /// Everything read so far, with the stacks taken when a guard fired.
    std::string const& output() const { return output_; }
    /// The process group's id.
    pid_t pid() const { return pid_; }

    /// The processes of the group whose command name is `name`.
    std::vector<pid_t> members(std::string const& name) const {
        std::vector<pid_t> found;
        DIR* proc = opendir("/proc");
        if (!proc) return found;
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            // A process that ends between the open and the read fails the read (ESRCH): through
            // getline that is a failed stream, where a stream buffer iterator would throw.
            std::string stat;
            std::getline(in, stat);
            // pid (comm) state ppid pgrp ...; the name may hold blanks and brackets.
            const size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 1));
            std::string state;
            long ppid = 0, group = 0;
            rest >> state >> ppid >> group;
            if (group == pid_ && stat.substr(open + 1, close - open - 1) == name.substr(0, 15))
                found.push_back(pid);
        }
        closedir(proc);
        return found;
    }
    /// Every thread's stack of each process named `name` in the group, by gdb; a note when gdb is
    /// not there.
    std::string stacks(std::string const& name) const {
        std::string text;
        for (pid_t pid : members(name)) {
            const std::string command = "gdb -nx -batch -p " + std::to_string(pid) +
                                        " -ex 'thread apply all bt' 2>&1 </dev/null";
            text += "--- stacks of " + name + " (" + std::to_string(pid) + ")\n";
            if (FILE* gdb = popen(command.c_str(), "r")) {
                char buffer[4096];
                for (size_t n; (n = fread(buffer, 1, sizeof buffer, gdb)) > 0;) text.append(buffer, n);
                if (pclose(gdb) != 0 && text.find("Thread ") == std::string::npos)
                    text += "(no stacks: is gdb installed, and may this user trace the process?)\n";
            }
        }
        return text;
    }
    /// The program whose stacks a fired guard takes (the executable, under whatever runs it).
    void diagnose(std::string const& name) { diagnosed_ = name; }

private:
    // The keeper: the group's first process. It ends as the command ends, with its status, and kills
    // the whole group when the test process goes away first.
    [[noreturn]] static void keep(pid_t command, pid_t test) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test) kill(0, SIGKILL);
        sigset_t waited;
        sigemptyset(&waited);
        sigaddset(&waited, SIGCHLD);
        sigaddset(&waited, SIGTERM);
        for (;;) {
            int signal = 0;
            sigwait(&waited, &signal);
            if (signal == SIGTERM) kill(0, SIGKILL);
            int status = 0;
            if (waitpid(command, &status, WNOHANG) == command)
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
    }

    void guardFired(std::string const& what) {
        std::string note = "*** hang guard fired " + what + "\n";
        if (!diagnosed_.empty()) note += stacks(diagnosed_);
        std::fprintf(stderr, "%s", note.c_str());
        output_ += note;
    }

    // False at the deadline or the end of output. The wait is rounded up to whole milliseconds and
    // resumed after a signal: returning early would end a wait before its guard could fire.
    bool readSome(Clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string diagnosed_;
    std::string pending_;
    std::string output_;
};

}  // namespace testsupport
