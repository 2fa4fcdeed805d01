// The real executable against hostile peers, each run inside a network namespace of the test's own
// (loopback only), so no address it uses can meet another run's: a unit whose equipment choices
// hold a nesting bomb, and a flood of forged units answering the discovery.
//
// The flood run prints the longest pause between the script's ticks; it asserts only that every
// tick arrives and the application ends normally. RZ4_E2E_FLOOD_UNITS sets the forged units per
// round (3,000 by default, to stay light; 60,000 for the full flood by hand).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::demoUnit;
using apptest::demoUnitText;
using apptest::kOutputFolder;
using apptest::kToHomeSettled;
using apptest::prepareRun;
using apptest::underXvfb;
using Clock = std::chrono::steady_clock;

/// `count` script ticks, a quarter of a second apart: the pauses between them are what is measured.
std::string ticks(int count) {
    std::string steps;
    for (int i = 0; i < count; ++i) steps += "say tick " + std::to_string(i) + "\nwait 0.25\n";
    return steps;
}

/// Waits for every tick; returns the longest pause between two, or a negative value when one
/// did not come.
double longestTickGap(Application& app, int count) {
    double longest = 0;
    Clock::time_point last{};
    for (int i = 0; i < count; ++i) {
        if (!app.waitForLine("script: tick " + std::to_string(i), std::chrono::seconds(120))) return -1;
        const Clock::time_point now = Clock::now();
        if (i > 0) longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    }
    return longest;
}

std::string repeat(std::string const& piece, int times) {
    std::string out;
    out.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

/// Forged units: takes the discovery's query on its own address to learn where the application
/// listens, then every three seconds answers from `units` addresses of 127.78.0.0/16 and up,
/// spread over the round. Runs on its own thread until destroyed.
class DiscoveryFlood {
public:
    static constexpr const char* kAddress = "127.77.0.1";

    explicit DiscoveryFlood(int units) : _units(units) {
        _listener = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(19272);
        inet_pton(AF_INET, kAddress, &at.sin_addr);
        _bound = _listener >= 0 && ::bind(_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        if (_bound) _thread = std::thread([this] { run(); });
    }
    ~DiscoveryFlood() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_listener >= 0) ::close(_listener);
    }
    bool bound() const { return _bound; }
    long sent() const { return _sent.load(); }

private:
    void run() {
        sockaddr_in application{};
        bool known = false;
        auto nextRound = Clock::now();
        while (!_stop) {
            pollfd p{_listener, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buffer[256];
                socklen_t length = sizeof application;
                known = ::recvfrom(_listener, buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&application), &length) > 0 ||
                        known;
            }
            if (!known || Clock::now() < nextRound) continue;
            nextRound = Clock::now() + std::chrono::seconds(3);
            round(application);
        }
    }

    /// One answer from each forged address, the source set per datagram.
    void round(sockaddr_in const& to) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return;
        const auto start = Clock::now();
        for (int n = 0; n < _units && !_stop; ++n) {
            const std::string reply =
                "get \\\\Node\\AT\\Class_Name kovOrbitlineRZ4\nget \\\\Node\\AT\\Instance_Name Forged " +
                std::to_string(n) + "\nget \\\\Node\\AT\\Software_Version 9.9.9";
            in_pktinfo info{};
            info.ipi_spec_dst.s_addr = htonl((127u << 24) | (78u << 16) | uint32_t(n + 1));
            char control[CMSG_SPACE(sizeof info)] = {};
            iovec part{const_cast<char*>(reply.data()), reply.size()};
            msghdr message{};
            message.msg_name = const_cast<sockaddr_in*>(&to);
            message.msg_namelen = sizeof to;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = IPPROTO_IP;
            header->cmsg_type = IP_PKTINFO;
            header->cmsg_len = CMSG_LEN(sizeof info);
            std::memcpy(CMSG_DATA(header), &info, sizeof info);
            if (::sendmsg(fd, &message, 0) > 0) ++_sent;
            // Spread over two and a half seconds, as units answering on their own would be.
            if (n % 50 == 49)
                std::this_thread::sleep_until(start + std::chrono::microseconds(2500000LL * n / _units));
        }
        ::close(fd);
    }

    int _units;
    int _listener = -1;
    bool _bound = false;
    std::atomic<bool> _stop{false};
    std::atomic<long> _sent{0};
    std::thread _thread;
};

}  // namespace

// A speaker choice whose text is 120,000 stray closing tags and then 120,000 opening ones: the
// chooser page still draws, the row stays empty, and the unit still answers the wizard's next step.
TEST(HostileUnit, ANestingBombAmongTheSpeakerChoicesLeavesTheWizardWorking) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-choice");

    std::string fixture = demoUnitText();
    const std::string anchor = "<choice>&lt;Speaker Brand='NRV' Series='Arc' Model='Arc 12'/&gt;</choice>";
    const size_t at = fixture.find(anchor);
    ASSERT_NE(at, std::string::npos);
    fixture.insert(at,
                   "<choice>" + repeat("&lt;/a&gt;", 120000) + repeat("&lt;a&gt;", 120000) + "</choice>\n");
    const std::string unitFile = (scratch / "hostile-unit.xml").string();
    std::ofstream(unitFile, std::ios::binary) << fixture;

    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(unitFile));
    unit.start();
    const std::string shot = (scratch / "chooser.png").string();
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Wizard\nwait-screen 20 30\nwait-page MainMenu\n"
                             "touch-id WizardSelectSetup\nwait-page SetupMenu\n"
                             "touch-id SetupSelectSpeakerAmp\nwait-wizard StartSpeaker 30\nwait-page StartSpeaker\n"
                             "touch-id NextButton\nwait-wizard SelectMainSpeaker 30\nwait-page SelectMainSpeaker\n"
                             "wait-update\nscreenshot "
                          << shot << "\n"
                          << ticks(8)
                          << "touch-id NextButton\nwait-wizard SelectMainSpeakerMode 30\n"
                             "say still-connected\nquit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const double gap = longestTickGap(app, 8);
    const bool connected = app.waitForLine("script: still-connected", std::chrono::seconds(120));
    const int code = app.wait(std::chrono::seconds(120));
    unit.stop();
    ASSERT_GE(gap, 0) << app.output();
    EXPECT_TRUE(connected) << app.output();
    EXPECT_EQ(code, 0) << app.output();
    EXPECT_TRUE(std::filesystem::exists(shot));
    std::printf("hostile choice: longest pause between ticks %.3f s\n", gap);
}

// Forged units answering every round: the discovery screen keeps stepping its script.
TEST(HostileUnit, AFloodOfForgedUnitsLeavesTheDiscoveryScreenResponsive) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    prepareRun("hostile-flood");
    const char* configured = std::getenv("RZ4_E2E_FLOOD_UNITS");
    const int units = configured ? std::atoi(configured) : 3000;

    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    DiscoveryFlood flood(units);
    ASSERT_TRUE(flood.bound());
    const int count = 60;  // fifteen seconds: five rounds of the flood
    const std::string script = (std::filesystem::path(kOutputFolder) / "hostile-flood/script.txt").string();
    std::ofstream(script)
        << "wait-screen 1\ntouch-id SearchForDevices\nwait-screen 2\nwait-node 1000 30\nsay listed\n"
        << ticks(count) << "quit\n";

    Application app(underXvfb(
        {"--interface", unit.address(), "--interface", DiscoveryFlood::kAddress, "--script", script}));
    const bool listed = app.waitForLine("script: listed", std::chrono::seconds(120));
    const double gap = longestTickGap(app, count);
    const int code = app.wait(std::chrono::seconds(120));
    unit.stop();
    ASSERT_TRUE(listed) << app.output();
    ASSERT_GE(gap, 0) << app.output();
    EXPECT_EQ(code, 0) << app.output();
    EXPECT_GT(flood.sent(), 0);
    std::printf("flood of %d units per round, %ld answers sent: longest pause between ticks %.3f s\n", units,
                flood.sent(), gap);
}
