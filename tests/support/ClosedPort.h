// ClosedPort: a TCP port on a loopback address that nothing listens on, for tests of a peer that
// cannot be reached. Header-only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace rz4test {

/// A port on `host`, bound for a free number and closed again: a connection to it is refused
/// (until something else happens to take the number). Throws std::runtime_error when none is free.
inline unsigned int closedPort(std::string const& host) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket for a free port on " + host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound) throw std::runtime_error("no free port on " + host);
    return ntohs(address.sin_port);
}

}  // namespace rz4test
