// The executable under a virtual X server against fake units and loopback HTTP peers: the unit the
// screens name is the one answering at its address now, through another unit put in its place and
// back; the proxy's port is given in one place, and the one the screen shows is the one asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::demoUnit;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::textsByComponent;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

std::unique_ptr<fakeunit::FakeUnit> startUnit(fakeunit::UnitTable table, std::string const& address) {
    auto unit = std::make_unique<fakeunit::FakeUnit>(std::move(table));
    fakeunit::FakeUnit::Options options;
    options.address = address;
    unit->start(options);
    return unit;
}

// "Demo RZ4" is listed; "Stage Left", with a password of its own, takes its address: its tile names
// it, the touch asks for its password, and Utilities names it once connected. Back on the discovery
// screen through the home screen, no tile is drawn as chosen; the demonstration unit takes the
// address again and is the one named and connected.
TEST(NetworkEndToEnd, AnotherUnitAtAKnownAddressIsTheOneNamedAskedAndConnectedAndSoOnTheWayBack) {
    const std::string address = "127.0.52.2";
    fakeunit::UnitTable stageLeft = demoUnit();
    stageLeft.attributes["\\\\Node\\AT\\Instance_Name"] = "Stage Left";
    stageLeft.password = "st4ge-left";

    const std::filesystem::path scratch = prepareRun("end-to-end-network-renamed-dirs");
    const std::string renamedGrid = outputFile("end-to-end-network-renamed-grid.txt");
    const std::string renamedUtilities = outputFile("end-to-end-network-renamed-utilities.txt");
    const std::string backGrid = outputFile("end-to-end-network-back-grid.png");
    const std::string demoUtilities = outputFile("end-to-end-network-demo-utilities.txt");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << "wait-screen 1\ntouch-id SearchForDevices\nwait-screen 2\n"
           "wait-node 1000 30\nwait-text Demo RZ4\nsay first-listed\n"
           "wait-text Stage Left   # the same address, answering under another name\n"
           "wait-update\nframes "
        << renamedGrid
        << "\ntouch-node 1000\n"
           "wait-text Enter password to login\n"
           "type st4ge-left\nkey return\nwait-screen 3 30\n"
           "touch-tile Utilities\nwait-screen 5 30\nwait-update\nwait-text Stage Left\nframes "
        << renamedUtilities
        << "\ntouch-tile Home\nwait-screen 3 30\nwait-shown Discovery\nwait-update\n"
           "touch-id Discovery\nwait-screen 2 30\nwait-node 1000 30\nwait-update\n"
           "wait-selected 1000 no   # the unit left is not drawn as chosen\n"
           "screenshot "
        << backGrid
        << "\nsay back\n"
           "wait-text Demo RZ4\nwait-update\ntouch-node 1000\nwait-screen 3 30\n"
           "touch-tile Utilities\nwait-screen 5 30\nwait-update\nwait-text Demo RZ4\nframes "
        << demoUtilities << "\nsay done\nquit\n";

    Application app(underXvfb({"--interface", address, "--script", script}));
    // Started after the run: the run's keeper, a fork of this process, would otherwise hold the
    // unit's sockets open and keep its address from the unit put in its place.
    std::unique_ptr<fakeunit::FakeUnit> unit = startUnit(demoUnit(), address);
    const bool listed = app.waitForLine("script: first-listed", kReachGuard);
    unit->stop();
    std::unique_ptr<fakeunit::FakeUnit> other = startUnit(stageLeft, address);
    const bool back = listed && app.waitForLine("script: back", kReachGuard);
    other->stop();
    unit = startUnit(demoUnit(), address);
    const bool done = back && app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit->stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    EXPECT_EQ(textsByComponent(renamedGrid)["#1000"], (std::vector<std::string>{"Stage Left", address}));
    EXPECT_EQ(textsByComponent(renamedUtilities)["DeviceNameValue"], std::vector<std::string>{"Stage Left"});
    EXPECT_EQ(textsByComponent(demoUtilities)["DeviceNameValue"], std::vector<std::string>{"Demo RZ4"});
    EXPECT_EQ(other->loginsAccepted(), 1);
    EXPECT_EQ(unit->loginsAccepted(), 1);
}

/// The proxy settings the run left in its settings file (prepareRun pointed the folder at it).
ProxySettings savedSettings() {
    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    return saved;
}

// A port typed while the address names one is refused, saying which is there; with the port in the
// address and the Port box empty, the box shows that port in grey, and the check goes through the
// proxy listening there.
TEST(NetworkEndToEnd, TheProxysPortIsGivenInOnePlaceAndTheOneShownIsTheOneAsked) {
    const std::string address = "127.0.52.3";
    std::unique_ptr<fakeunit::FakeUnit> unit = startUnit(demoUnit(), address);
    const std::filesystem::path scratch = prepareRun("end-to-end-network-proxy-port-dirs");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    // No revision: the unit is up to date.
    std::ofstream(store / "vexo-rz4-update/update.xml")
        << "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"/></config></xml>\n";
    rz4test::HttpPeer http = rz4test::HttpPeer::serveFolder(address, store.string());
    rz4test::HttpPeer proxy = rz4test::HttpPeer::proxy(address, (scratch / "proxy.log").string());
    const std::string proxyPort = std::to_string(proxy.port());

    const std::string refused = outputFile("end-to-end-network-proxy-port-refused.png");
    const std::string namedNine = outputFile("end-to-end-network-proxy-port-9.txt");
    const std::string namedProxy = outputFile("end-to-end-network-proxy-port-named.txt");
    const std::string clear = apptest::keyPresses("backspace", 24);
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << apptest::kToUtilities << "touch-id ProxyIP\n"
        << clear << "type " << address << ":9\nkey return\nwait-focus\nwait-update\nframes " << namedNine
        << "\ntouch-id ProxyPort\ntype 8087\nkey return\n"
        << "wait-text The proxy's address names its port (9): the Port box cannot hold one as well\n"
        << "screenshot " << refused << "\nkey return\nwait-focus ProxyPort\nkey escape\nwait-focus\n"
        << "touch-id ProxyIP\n"
        << clear << "type " << address << ":" << proxyPort << "\nkey return\nwait-focus\nwait-update\nframes "
        << namedProxy << "\ntouch-id ProxyEnable\nwait-update\n"
        << "touch-id updateWithCheckButton\nwait-text The unit's firmware is up to date\nsay done\nquit\n";
    Application app(underXvfb({"--interface", address, "--store-url", http.url(), "--script", script}));
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit->stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    EXPECT_EQ(textsByComponent(namedNine)["ProxyPort"], std::vector<std::string>{"9"});
    EXPECT_EQ(textsByComponent(namedProxy)["ProxyPort"], std::vector<std::string>{proxyPort});
    const ProxySettings saved = savedSettings();
    EXPECT_EQ(saved.proxyIP, address + ":" + proxyPort);
    EXPECT_EQ(saved.proxyPort, "") << "8087 was not saved beside the address's port";
    EXPECT_TRUE(saved.proxyEnable);
    const std::vector<std::string> asked = proxy.requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](std::string const& line) {
        return line.find("update.xml") != std::string::npos;
    })) << "the check did not go through the proxy on the port shown";
}

}  // namespace
