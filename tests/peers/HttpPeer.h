// HttpPeer: a loopback HTTP peer for one test: `python3 -m http.server` over a folder, or the
// recording proxy (tests/peers/recordingproxy.py). Stopped when the object goes.
//
// Each peer chooses a free port and announces it on its standard output, which is a pipe of ours;
// the child is ended by the kernel if the test's thread dies first. Construct and use on the test's
// thread; not copyable. Clear the *_proxy variables (FtpPeer.h) before any transfer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace rz4test {

class HttpPeer {
public:
    /// Serves `folder` as "/" on `host` with the standard library's HTTP server.
    static HttpPeer serveFolder(std::string const& host, std::string const& folder) {
        return HttpPeer(host, {"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", host,
                               "--directory", folder});
    }
    /// Runs the recording proxy on `host`; its request log is `log`. With hideLength it drops the
    /// Content-Length of every response.
    static HttpPeer proxy(std::string const& host, std::string const& log, bool hideLength = false) {
        std::vector<std::string> args = {"/usr/bin/python3",
                                         RZ4_SOURCE_DIR "/tests/peers/recordingproxy.py",
                                         "--host",
                                         host,
                                         "--log",
                                         log};
        if (hideLength) args.push_back("--hide-length");
        HttpPeer peer(host, args);
        peer._log = log;
        return peer;
    }

    HttpPeer(HttpPeer&& other) noexcept
        : _host(std::move(other._host)),
          _log(std::move(other._log)),
          _pid(other._pid),
          _out(other._out),
          _port(other._port) {
        other._pid = -1;
        other._out = -1;
    }
    HttpPeer(HttpPeer const&) = delete;
    HttpPeer& operator=(HttpPeer const&) = delete;
    HttpPeer& operator=(HttpPeer&&) = delete;
    ~HttpPeer() { stop(); }

    std::string const& host() const { return _host; }
    unsigned int port() const { return _port; }
    /// "http://host:port/"
    std::string url() const { return "http://" + _host + ":" + std::to_string(_port) + "/"; }
    /// The proxy's log so far: per request, its request line, a tab, and its Proxy-Authorization.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::ifstream in(_log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    /// Ends the server now; its port then refuses connections.
    void stop() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
            _pid = -1;
        }
        if (_out >= 0) close(_out);
        _out = -1;
    }

private:
    HttpPeer(std::string const& host, std::vector<std::string> args) : _host(host) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_t parent = getpid();
        _pid = fork();
        if (_pid < 0) throw std::runtime_error("fork failed");
        if (_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            dup2(fds[1], 1);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        close(fds[1]);
        _out = fds[0];
        readPort();
    }

    /// Reads the announcement "... port N ..." from the child's output, with a 10 s hang guard.
    void readPort() {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            size_t at = text.find(" port ");
            // The number is whole once something other than a digit follows it.
            if (at != std::string::npos &&
                text.find_first_not_of("0123456789", at + 6) != std::string::npos) {
                _port = static_cast<unsigned int>(std::stoul(text.substr(at + 6)));
                return;
            }
            pollfd p{_out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t n = read(_out, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        stop();
        throw std::runtime_error("the HTTP peer did not start listening: " + text);
    }

    std::string _host;
    std::string _log;
    pid_t _pid = -1;
    int _out = -1;
    unsigned int _port = 0;
};

}  // namespace rz4test
