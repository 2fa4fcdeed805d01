// A network of the test process's own: a new network namespace with only its loopback, brought up.
// Everything the process starts afterwards shares it, so fixed loopback addresses and the fake
// units' fixed port never meet those of another test run on the machine. Making one needs root (or
// CAP_SYS_ADMIN); without it the process keeps the machine's network and CTest's resource locks
// keep the suites apart.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace testsupport {

/// Moves the calling thread, and what it starts from then on, into a network of its own with its
/// loopback up; false (and nothing changed) when that is not allowed here. Call it before any
/// thread that uses the network is started.
inline bool enterOwnNetwork() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

/// Enters an own network before the first test of the executable runs, where that is allowed.
class OwnNetwork : public ::testing::Environment {
public:
    void SetUp() override { entered_ = enterOwnNetwork(); }
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
};

}  // namespace testsupport
