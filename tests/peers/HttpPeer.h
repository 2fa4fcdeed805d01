// HttpPeer: a loopback HTTP peer for one test: `python3 -m http.server` over a folder, or the
// recording proxy (tests/peers/recordingproxy.py). Stopped when the object goes.
//
// Each peer chooses a free port and announces it on its standard output, which is a pipe of ours;
// the child is ended by the kernel if the test's thread dies first. Construct and use on the test's
// thread; not copyable. Clear the *_proxy variables (FtpPeer.h) before any transfer.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/peers/PeerProcess.h"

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

    /// Serves `folder` as "/" on `host` with tests/peers/hostilestore.py, misbehaving as each
    /// rule ("PATH=MODE") says; its request lines go to folder + ".requests".
    static HttpPeer hostileStore(std::string const& host, std::string const& folder,
                                 std::vector<std::string> const& rules) {
        std::vector<std::string> args = {"/usr/bin/python3", "-u", RZ4_SOURCE_DIR "/tests/peers/hostilestore.py",
                                         "--host", host, "--root", folder};
        for (std::string const& rule : rules) {
            args.push_back("--rule");
            args.push_back(rule);
        }
        HttpPeer peer(host, args);
        peer._log = folder + ".requests";
        return peer;
    }

    HttpPeer(HttpPeer&&) noexcept = default;
    HttpPeer(HttpPeer const&) = delete;
    HttpPeer& operator=(HttpPeer const&) = delete;
    HttpPeer& operator=(HttpPeer&&) = delete;

    std::string const& host() const { return _host; }
    unsigned int port() const { return _port; }
    /// "http://host:port/"
    std::string url() const { return "http://" + _host + ":" + std::to_string(_port) + "/"; }
    /// The proxy's log so far (per request, its request line, a tab, and its Proxy-Authorization),
    /// or the hostile store's (its request lines).
    std::vector<std::string> requests() const { return readLines(_log); }
    /// Ends the server now; its port then refuses connections.
    void stop() { _process.stop(); }

private:
    HttpPeer(std::string const& host, std::vector<std::string> args)
        : _host(host), _process(std::move(args), PeerProcess::Pipe::FromStdout) {
        readPort();
    }

    /// Reads the announcement "... port N ..." from the child's output, within kPeerStartGuard.
    void readPort() {
        std::string text;
        bool ended = false;
        const bool listening = waitUntilPeerListens([this, &text, &ended] {
            size_t at = text.find(" port ");
            // The number is whole once something other than a digit follows it.
            if (at != std::string::npos && text.find_first_not_of("0123456789", at + 6) != std::string::npos) {
                _port = static_cast<unsigned int>(std::stoul(text.substr(at + 6)));
                return true;
            }
            pollfd p{_process.pipeEnd(), POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) return false;
            char buffer[256];
            ssize_t n = read(_process.pipeEnd(), buffer, sizeof buffer);
            if (n <= 0) return ended = true;
            text.append(buffer, static_cast<size_t>(n));
            return false;
        });
        if (listening && !ended) return;
        stop();
        throw std::runtime_error("the HTTP peer did not start listening: " + text);
    }

    std::string _host;
    std::string _log;
    PeerProcess _process;  ///< its standard output is ours, where it announces its port
    unsigned int _port = 0;
};

}  // namespace rz4test
