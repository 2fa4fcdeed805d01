// FtpPeer: runs tests/peers/ftpserver.py on a loopback address for one test and stops it after.
//
// The server picks a free port and reports it through a ready file; its standard input is a pipe
// of ours, so it also ends when the test process dies. Header-only so that every suite that moves
// files by FTP can include it. Construct on the test's thread; not copyable.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/peers/PeerProcess.h"

extern char** environ;

namespace rz4test {

/// Removes every *_proxy variable (any case), so transfers go straight to the loopback peer.
inline void clearProxyVariables() {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        std::string lower;
        for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower.size() >= 6 && lower.compare(lower.size() - 6, 6, "_proxy") == 0) names.push_back(name);
    }
    for (auto const& name : names) unsetenv(name.c_str());
}

class FtpPeer {
public:
    /// Serves `root` on `host` with the script's extra options (e.g. {"--mkdir", "presets"}); the
    /// ready file and the command log lie beside the root (root + ".ready", root + ".commands").
    /// Throws std::runtime_error when the server is not listening within kPeerStartGuard. `script`
    /// names another server of tests/peers that takes the same options and more.
    FtpPeer(std::string const& host, std::string const& root, std::vector<std::string> const& options,
            std::string const& script = "ftpserver.py")
        : _host(host), _ready(root + ".ready"), _log(root + ".commands") {
        clearProxyVariables();
        std::remove(_ready.c_str());
        std::remove(_log.c_str());
        std::vector<std::string> args = {"/usr/bin/python3",
                                         RZ4_SOURCE_DIR "/tests/peers/" + script,
                                         "--host",
                                         host,
                                         "--root",
                                         root,
                                         "--ready",
                                         _ready,
                                         "--log",
                                         _log,
                                         "--watch-stdin"};
        args.insert(args.end(), options.begin(), options.end());
        _process = PeerProcess(args, PeerProcess::Pipe::ToStdin);
        waitUntilListening();
    }

    FtpPeer(FtpPeer const&) = delete;
    FtpPeer& operator=(FtpPeer const&) = delete;

    unsigned int port() const { return _port; }
    std::string const& host() const { return _host; }
    /// Every command the server received so far, one per line.
    std::vector<std::string> commands() const { return readLines(_log); }

private:
    void waitUntilListening() {
        bool ended = false;
        const bool listening = waitUntilPeerListens([this, &ended] {
            std::ifstream in(_ready);
            if (in >> _port) return true;
            ended = _process.hasEnded();
            return ended;
        });
        if (listening && !ended) return;
        _process.stop();
        throw std::runtime_error(ended ? "the FTP server ended before listening"
                                       : "the FTP server did not start listening");
    }

    std::string _host;
    std::string _ready;
    std::string _log;
    PeerProcess _process;  ///< its standard input is ours, watched by the script
    unsigned int _port = 0;
};

}  // namespace rz4test
