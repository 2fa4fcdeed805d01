// RawClient: a blocking TCP client of the fake unit's console, whose reads give up after a hang
// guard, for tests that check the unit's exact lines. Header-only; one thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tools/fakeunit/FakeUnit.h"

namespace rz4test {

/// The fake unit's console port on `address`.
inline sockaddr_in endpoint(std::string const& address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(fakeunit::FakeUnit::kPort);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return sa;
}

// A blocking TCP client whose reads give up after a hang guard.
class RawClient {
public:
    explicit RawClient(std::string const& address) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa = endpoint(address);
        if (::connect(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            throw std::runtime_error("connect failed");
        }
    }
    ~RawClient() { ::close(_fd); }

    void send(std::string const& bytes) {
        ASSERT_EQ(::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size());
    }

    /// One recv; "" on close, "<timeout>" when nothing came within the guard.
    std::string readSome(int guardMs = 10000) {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, guardMs) != 1) return "<timeout>";
        char buffer[4096];
        ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, n) : std::string();
    }

    /// The next line with its LF; "" when the peer closed first.
    std::string readLine() {
        for (;;) {
            size_t end = _buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = _buffer.substr(0, end + 1);
                _buffer.erase(0, end + 1);
                return line;
            }
            std::string more = readSome();
            if (more.empty() || more == "<timeout>") return more;
            _buffer += more;
        }
    }

    void login() {
        EXPECT_EQ(readLine(), fakeunit::FakeUnit::kGreeting);
        send("connect administrator quellbrightox\n");
        EXPECT_EQ(readLine(), "connect logged in as administrator\n");
    }

private:
    int _fd;
    std::string _buffer;
};

}  // namespace rz4test
