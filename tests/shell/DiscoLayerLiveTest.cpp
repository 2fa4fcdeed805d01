// The discovery screen against fake units on their own loopback addresses, through the real link:
// the discovery datagram lists them, and the screen logs in over the console. The screen's networks
// are the fake units' own addresses (mask 255.255.255.255), so no datagram leaves loopback. The
// link's threads run on real clocks: each step waits, with a generous hang guard, for what the
// unit must have done before the screen's next half-second call.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/widgets/RZ4ControlButton.h"
#include "link/ControllerManager.h"
#include "link/TarnhollowConsoleDevice.h"
#include "shell/RZ4Dialog.h"
#include "shell/discovery/DiscoLayer.h"
#include "shell/discovery/DiscoUnitList.h"
#include "tests/shell/ScreenTestSupport.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;

UnitTable unitTable(std::string const& name, std::string const& className = "kovOrbitlineRZ4") {
    UnitTable table = UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
    table.attributes["\\\\Node\\AT\\Instance_Name"] = name;
    table.attributes["\\\\Node\\AT\\Class_Name"] = className;
    return table;
}

class DiscoLayerLiveTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        DiscoLayer::_manualDevices.clear();
        std::vector<DefinitionBase*> none;
        DiscoLayer::_discoveredDevices.updateDataSource<DeviceDefinition>(none);
        Tarnhollow::TarnhollowConsoleDiscovery::Timing quick;
        quick.firstQuery = std::chrono::milliseconds(1);
        quick.interval = std::chrono::milliseconds(50);
        DiscoLayer::setDiscoveryTiming(quick);
        manager().workCallback = [] {};
        manager().setConnectionFactory([](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& key) {
            auto device = std::make_shared<Tarnhollow::TarnhollowConsoleDevice>(m, key, "19272");
            device->setRetryInterval(std::chrono::milliseconds(50));
            return device;
        });
    }
    void TearDown() override {
        if (screen) screen->unload();
        manager().reset();
        ScreenTest::TearDown();
        DiscoLayer::setDiscoveryTiming({});
    }
    static Tarnhollow::ControllerManager& manager() { return *ControlServices::getCtrlMgr(); }

    /// The screen, searching the networks of the given units only.
    void open(std::vector<FakeUnit*> const& units) {
        std::vector<InterfaceAddress> networks;
        for (FakeUnit* unit : units) networks.push_back({unit->address(), "255.255.255.255"});
        NetworkInterfaces::setSource(NetworkInterfaces::fixed(networks));
        screen = DiscoLayer::create();
        scene->addChild(screen);
        screen->load();
    }
    /// Runs the manager's per-frame work until the condition holds; a 10 s hang guard.
    bool pumpUntil(std::function<bool()> const& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            manager().process();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    /// Half-second calls, with the link's work in between, until the state is reached.
    bool updateUntil(DiscoLayer::State state) {
        return pumpUntil([&] {
            if (screen->getState() == state) return true;
            screen->update(0.5f);
            return screen->getState() == state;
        });
    }
    int status(std::string const& address) {
        Tarnhollow::NetPath node;
        node.setNode(address);
        return manager().getDeviceStatus(node);
    }
    /// From the grid, touches the row of `address` and runs the machine to the wait for the login.
    void touchUnit(std::string const& address) {
        for (size_t row = 0; row < DiscoLayer::_discoveredDevices.rows.size(); ++row) {
            if (DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(unsigned(row)).address != address)
                continue;
            screen->handleButton(screen->getChildByTag(int(DiscoLayer::TAG_UNIT_FIRST + row)), 0);
        }
        ASSERT_EQ(screen->getState(), DiscoLayer::STATE_CONNECT);
        screen->update(0.5f);
        screen->update(0.5f);
        ASSERT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);
    }

    DiscoLayer* screen = nullptr;
};

TEST_F(DiscoLayerLiveTest, TheDiscoveryListsProcessorsOnlyAndTheDefaultPasswordLogsIn) {
    FakeUnit rz4(unitTable("Stage Left"));
    FakeUnit amplifier(unitTable("Amp Rack", "kovOrbitlineAmp"));
    rz4.start();
    amplifier.start();
    open({&rz4, &amplifier});
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_LIST));
    ASSERT_TRUE(amplifier.waitUntil([&] { return !amplifier.receivedDatagrams().empty(); }));
    screen->update(0.5f);
    ASSERT_EQ(DiscoLayer::_discoveredDevices.rows.size(), 1u);
    DeviceDefinition const& row = DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(0);
    EXPECT_EQ(row.address, rz4.address());
    EXPECT_EQ(row.name, "Stage Left");
    EXPECT_EQ(row.version, "2.4.1");
    EXPECT_NE(screen->getChildByTag(DiscoLayer::TAG_UNIT_FIRST), nullptr);

    touchUnit(rz4.address());
    ASSERT_TRUE(pumpUntil([&] { return status(rz4.address()) == 0; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_DONE));
    EXPECT_EQ(ControlServices::_deviceDefinition.address, rz4.address());
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Stage Left");
    EXPECT_EQ(rz4.loginsAccepted(), 1);
    EXPECT_EQ(amplifier.connectionsAccepted(), 0);
}

TEST_F(DiscoLayerLiveTest, ARefusedDefaultAsksForAPasswordAndAWrongOneFailsAfterTheCountdown) {
    UnitTable table = unitTable("Locked");
    table.password = "backstage";
    FakeUnit unit(table);
    unit.start();
    open({&unit});
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_LIST));
    screen->update(0.5f);
    touchUnit(unit.address());
    ASSERT_TRUE(pumpUntil([&] { return status(unit.address()) == 2; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_PASSWORD_OPEN));
    RZ4Dialog* dialog = screen->getPasswordDialog();
    EXPECT_TRUE(dialog->isShown());

    dialog->setContentText("frontofhouse");
    screen->handleButton(dialog->getOkButton(), 0);
    screen->update(0.5f);
    ASSERT_TRUE(unit.waitForLine("connect administrator frontofhouse")) << [&] {
        std::string all;
        for (auto const& l : unit.receivedLines()) all += std::to_string(l.connection) + ": " + l.text + "\n";
        return all;
    }();
    for (int call = 0; call < DiscoLayer::kLoginCalls; ++call) {
        screen->update(0.5f);
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);
    }
    screen->update(0.5f);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_OPEN);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->getContentText(), "");

    dialog->setContentText("backstage");
    screen->handleButton(dialog->getOkButton(), 0);
    screen->update(0.5f);
    ASSERT_TRUE(pumpUntil([&] { return status(unit.address()) == 0; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_DONE));
    EXPECT_EQ(unit.loginsAccepted(), 1);
    EXPECT_EQ(unit.openConnections(), 1);
}

TEST_F(DiscoLayerLiveTest, AUnitEnteredByAddressReportsItsVersionAndNameBeforeItIsConnected) {
    FakeUnit unit(unitTable("Balcony"));
    unit.start();
    unit.setAnswerDiscovery(false);
    open({&unit});
    DiscoLayer::_manualDevices.push_back(DiscoUnitList::manualEntry(unit.address()));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_LIST));
    screen->update(0.5f);
    EXPECT_EQ(DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(0).discoveryMethod,
              DeviceDefinition::DM_MANUAL);
    touchUnit(unit.address());
    ASSERT_TRUE(pumpUntil([&] { return status(unit.address()) == 0; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_READ_INFO));
    ASSERT_TRUE(unit.waitForLine("get \"\\\\Node\\AT\\Instance_Name\""));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_DONE));
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Balcony");
    EXPECT_EQ(ControlServices::_deviceDefinition.version, "2.4.1");
}

// Another unit put at a known address: its tile names it within a few rounds, the touch asks for
// its password, and it is the unit connected, by its own name. The network's list stays the same.
TEST_F(DiscoLayerLiveTest, AnotherUnitPutAtAKnownAddressIsTheOneNamedAskedAndConnected) {
    // Rounds far apart next to the swap: the first unit is never silent long enough to be dropped,
    // so the new one is heard over a listed record.
    Tarnhollow::TarnhollowConsoleDiscovery::Timing slow;
    slow.firstQuery = std::chrono::milliseconds(1);
    slow.interval = std::chrono::milliseconds(1000);
    DiscoLayer::setDiscoveryTiming(slow);
    auto first = std::make_unique<FakeUnit>(unitTable("Demo RZ4"));
    first->start();
    const std::string address = first->address();
    FakeUnit* networks = first.get();
    open({networks});
    ASSERT_TRUE(pumpUntil([&] {
        screen->update(0.5f);
        return DiscoLayer::_discoveredDevices.rows.size() == 1 &&
               DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(0).name == "Demo RZ4";
    }));

    first->stop();
    first.reset();
    UnitTable table = unitTable("Locked");
    table.password = "backstage";
    FakeUnit other(table);
    FakeUnit::Options options;
    options.address = address;
    other.start(options);
    ASSERT_TRUE(pumpUntil([&] {
        screen->update(0.5f);
        EXPECT_EQ(DiscoLayer::_discoveredDevices.rows.size(), 1u) << "the address was listed throughout";
        return DiscoLayer::_discoveredDevices.rows.size() == 1 &&
               DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(0).name == "Locked";
    }));

    touchUnit(address);
    ASSERT_TRUE(pumpUntil([&] { return status(address) == 2; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_PASSWORD_OPEN));
    screen->getPasswordDialog()->setContentText("backstage");
    screen->handleButton(screen->getPasswordDialog()->getOkButton(), 0);
    screen->update(0.5f);
    ASSERT_TRUE(pumpUntil([&] { return status(address) == 0; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_DONE));
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Locked");
    EXPECT_EQ(other.loginsAccepted(), 1);
}

TEST_F(DiscoLayerLiveTest, AnAbandonedLoginClosesItsConnectionToTheUnit) {
    UnitTable table = unitTable("Locked");
    table.password = "backstage";
    FakeUnit locked(table);
    FakeUnit silent(unitTable("Silent"));
    locked.start();
    silent.start();
    silent.setAnswerLogin(false);
    open({&locked, &silent});
    ASSERT_TRUE(pumpUntil([&] {
        screen->update(0.5f);
        return DiscoLayer::_discoveredDevices.rows.size() == 2;
    }));

    // Cancelled at the password dialog.
    touchUnit(locked.address());
    ASSERT_TRUE(pumpUntil([&] { return status(locked.address()) == 2; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_PASSWORD_OPEN));
    screen->handleButton(screen->getPasswordDialog()->getCancelButton(), 0);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    ASSERT_TRUE(locked.waitUntil([&] { return locked.openConnections() == 0; }));
    const int attempts = locked.loginAttempts();

    // Timed out: the unit never answers the login.
    ASSERT_TRUE(pumpUntil([&] {
        screen->update(0.5f);
        return DiscoLayer::_discoveredDevices.rows.size() == 2;
    }));
    touchUnit(silent.address());
    ASSERT_TRUE(silent.waitUntil([&] { return silent.loginAttempts() == 1; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_CONNECTION_FAILED));
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    ASSERT_TRUE(silent.waitUntil([&] { return silent.openConnections() == 0; }));
    EXPECT_EQ(locked.loginAttempts(), attempts) << "the cancelled login does not retry";
}

TEST_F(DiscoLayerLiveTest, ALoginLeftForManualEntryOrASecondUnitOrByLeavingTheScreenClosesItsConnection) {
    FakeUnit first(unitTable("Front of House"));
    FakeUnit second(unitTable("Monitors"));
    first.start();
    second.start();
    open({&first, &second});
    ASSERT_TRUE(pumpUntil([&] {
        screen->update(0.5f);
        return DiscoLayer::_discoveredDevices.rows.size() == 2;
    }));

    // Touched, then "Manual Entry" while the login is under way, then the address dialog cancelled.
    touchUnit(first.address());
    ASSERT_TRUE(first.waitUntil([&] { return first.openConnections() == 1; }));
    screen->handleButton(screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY), 0);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_ADDRESS_OPEN);
    screen->handleButton(screen->getAddressDialog()->getCancelButton(), 0);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    ASSERT_TRUE(first.waitUntil([&] { return first.openConnections() == 0; }));

    // The second unit then logs in alone.
    ASSERT_TRUE(pumpUntil([&] {
        screen->update(0.5f);
        return DiscoLayer::_discoveredDevices.rows.size() == 2;
    }));
    touchUnit(second.address());
    // The screen's calls count down its login limit: they wait for the unit's answer, which a loaded
    // machine may take longer to bring than those calls take to run out.
    ASSERT_TRUE(pumpUntil([&] { return status(second.address()) == 0; }));
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_DONE));
    EXPECT_EQ(second.openConnections(), 1);
    EXPECT_EQ(first.openConnections(), 0);
    EXPECT_EQ(first.connectionsAccepted(), 1) << "the dropped login does not come back";
}

TEST_F(DiscoLayerLiveTest, LeavingTheScreenDuringALoginClosesItsConnection) {
    FakeUnit unit(unitTable("Silent"));
    unit.start();
    unit.setAnswerLogin(false);
    open({&unit});
    ASSERT_TRUE(updateUntil(DiscoLayer::STATE_LIST));
    screen->update(0.5f);
    touchUnit(unit.address());
    ASSERT_TRUE(unit.waitUntil([&] { return unit.loginAttempts() == 1; }));
    ASSERT_EQ(unit.openConnections(), 1);

    screen->unload();
    screen = nullptr;
    ASSERT_TRUE(unit.waitUntil([&] { return unit.openConnections() == 0; }));
}

}  // namespace
