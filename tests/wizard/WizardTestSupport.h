// Shared set-up of the wizard widget tests: a running scene drawn by the recording renderer with the
// application's own assets (the resource root the build lays out), readers of what a table's cells
// show, and a fake unit on loopback behind the application's one controller manager.
#pragma once

#include "tests/support/StageTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "core/OV4Exception.h"
#include "framework/model/cocos-ext.h"
#include "framework/model/cocos2d.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "link/ControllerManager.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace wizardtest {

/// A running scene whose files are the application's: "medium" images and fonts, "data" panels.
class WizardStageTest : public testsupport::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(RZ4_BINARY_DIR "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
    }
};

/// The application's assets and, after them, the panel fixtures as the file search paths.
inline void useAssetsAndPanelFixtures() {
    fw::CCFileUtils::sharedFileUtils()->setResourceRootPath("");
    fw::CCFileUtils::sharedFileUtils()->setSearchPaths(
        {RZ4_BINARY_DIR "/resources/medium", RZ4_BINARY_DIR "/resources/data", RZ4_FIXTURES_DIR "/panels"});
}

/// The texts of the labels tagged 0 .. count-1 of a cell or header; "<none>" where a label is missing.
inline std::vector<std::string> labelsOf(fw::CCNode* node, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        auto* label = node ? dynamic_cast<fw::CCLabelBMFont*>(node->getChildByTag(i)) : nullptr;
        out.push_back(label ? label->getString() : "<none>");
    }
    return out;
}

/// What the table's cell of row i shows after the table's update; "<no cell>" when the row has none.
template <typename Table>
std::vector<std::string> rowShown(Table* table, unsigned int i, int columns) {
    fw::extension::CCTableViewCell* cell = table->getView()->cellAtIndex(i);
    if (!cell) return {"<no cell>"};
    return labelsOf(cell, columns);
}

/// The message of the OV4Exception the call throws.
inline std::string thrownText(std::function<void()> const& call) {
    try {
        call();
    } catch (OV4::OV4Exception const& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

/// Calls step until the condition holds; false after a 10 s hang guard.
inline bool until(std::function<void()> const& step, std::function<bool()> const& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// A text state variable of the fake unit.
inline fakeunit::UnitVariable textVariable(std::string const& path, std::string const& text) {
    fakeunit::UnitVariable v;
    v.path = path;
    v.isString = true;
    v.text = text;
    v.raw = text;
    return v;
}

/// The fake unit on a loopback address of its own, logged in through the application's one manager,
/// which is what the connected unit's bindings use; the manager drops the connection afterwards.
class ConnectedUnit {
public:
    explicit ConnectedUnit(fakeunit::UnitTable table, fakeunit::FakeUnit::Options const& options = {})
        : unit(std::move(table)) {
        unit.start(options);
        ControlServices::_deviceDefinition.address = unit.address();
        manager().workCallback = [] {};
        manager().setConnectionFactory([](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
            return std::make_shared<Tarnhollow::TarnhollowConsoleDevice>(m, node, "19272");
        });
        Tarnhollow::NetPath node;
        node.setNode(unit.address());
        manager().connectDevice(node);
        connected = pump([&] { return manager().isConnected(node) && manager().getDeviceStatus(node) == 0; });
    }
    ~ConnectedUnit() {
        manager().reset();
        ControlServices::_deviceDefinition = DeviceDefinition();
    }
    static Tarnhollow::ControllerManager& manager() { return *ControlServices::getCtrlMgr(); }
    /// Runs the manager's processing (a frame's worth) until the condition holds; false after 10 s.
    bool pump(std::function<bool()> const& condition) {
        return until([] { manager().process(); }, condition);
    }

    fakeunit::FakeUnit unit;
    bool connected = false;
};

}  // namespace wizardtest
