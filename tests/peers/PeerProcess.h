// PeerProcess: the child process of a loopback test peer (FtpPeer, HttpPeer), joined to the test by
// one pipe, and ended with SIGTERM and reaped by stop() or when the object goes.
//
// The pipe is ours to write to the child's standard input (a peer that ends at the end of its input)
// or ours to read from its standard output (a peer that announces its port there). The kernel also
// ends the child if the test's thread dies first. Header-only; construct and use on the test's
// thread; movable, not copyable.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace rz4test {

class PeerProcess {
public:
    /// Which standard stream of the child the pipe is joined to.
    enum class Pipe { ToStdin, FromStdout };

    /// No process; stop() does nothing.
    PeerProcess() = default;
    /// Runs args[0] (a full path) with `args`. Throws std::runtime_error when no pipe or process
    /// can be made; a program that cannot be run ends at once with status 127.
    PeerProcess(std::vector<std::string> args, Pipe joined) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const int childEnd = joined == Pipe::ToStdin ? fds[0] : fds[1];
        const int childStream = joined == Pipe::ToStdin ? 0 : 1;
        pid_t parent = getpid();
        _pid = fork();
        if (_pid < 0) {
            close(fds[0]);
            close(fds[1]);
            throw std::runtime_error("fork failed");
        }
        if (_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            dup2(childEnd, childStream);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        close(childEnd);
        _pipe = joined == Pipe::ToStdin ? fds[1] : fds[0];
    }

    PeerProcess(PeerProcess&& other) noexcept
        : _pid(std::exchange(other._pid, -1)), _pipe(std::exchange(other._pipe, -1)) {}
    PeerProcess& operator=(PeerProcess&& other) noexcept {
        if (this != &other) {
            stop();
            _pid = std::exchange(other._pid, -1);
            _pipe = std::exchange(other._pipe, -1);
        }
        return *this;
    }
    PeerProcess(PeerProcess const&) = delete;
    PeerProcess& operator=(PeerProcess const&) = delete;
    ~PeerProcess() { stop(); }

    /// Our end of the pipe; -1 once stopped.
    int pipeEnd() const { return _pipe; }
    /// True once the child has ended (it is then reaped).
    bool hasEnded() {
        if (_pid <= 0) return true;
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) != _pid) return false;
        _pid = -1;
        return true;
    }
    /// Closes our end of the pipe, then ends and reaps the child.
    void stop() {
        if (_pipe >= 0) close(_pipe);
        _pipe = -1;
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
            _pid = -1;
        }
    }

private:
    pid_t _pid = -1;
    int _pipe = -1;
};

/// How long a peer may take to start listening: a hang guard, since a Python interpreter starting
/// beside a loaded sanitized build can take tens of seconds.
constexpr std::chrono::seconds kPeerStartGuard{60};

/// Calls `listening`, with a short pause after each call that finds the peer not yet up, until it
/// returns true or kPeerStartGuard has passed; false then. Both peers start through it.
inline bool waitUntilPeerListens(std::function<bool()> const& listening) {
    auto const deadline = std::chrono::steady_clock::now() + kPeerStartGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        if (listening()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

/// The lines of a peer's log file so far; none when it does not exist yet.
inline std::vector<std::string> readLines(std::string const& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace rz4test
