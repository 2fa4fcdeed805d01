// A screen test against the fake unit over the real console link: Base (a ModuleScreenTest with the
// screens it needs) connected to a fake unit that serves table(), started before the scene.
#pragma once

#include "tests/screens/ScreensTestSupport.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace screenstest {

/// A linked variable of the fake unit: min..max in units, starting at `units`.
inline fakeunit::UnitVariable linkedVariable(std::string const& path, double min, double max, double units) {
    fakeunit::UnitVariable v;
    v.path = path;
    v.linked = true;
    v.min = min;
    v.max = max;
    v.setUnits(units);
    return v;
}

template <typename Base>
class FakeUnitScreenTest : public Base {
protected:
    /// What the fake unit serves.
    virtual fakeunit::UnitTable table() = 0;

    void SetUp() override {
        fake = std::make_unique<fakeunit::FakeUnit>(table());
        fake->start();
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        ControlServices::getCtrlMgr()->stop();
        fake.reset();
    }
    void connectUnit() override {
        ControlServices::_deviceDefinition.address = address();
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        manager.setConnectionFactory([](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
            return std::make_shared<Tarnhollow::TarnhollowConsoleDevice>(m, node, "19272");
        });
        Tarnhollow::NetPath node;
        node.setNode(address());
        manager.connectDevice(node);
        ASSERT_TRUE(this->frameUntil(
            [&] { return manager.isConnected(node) && manager.getDeviceStatus(node) == 0; }));
    }
    std::string address() const override { return fake->address(); }

    std::unique_ptr<fakeunit::FakeUnit> fake;
};

/// The demonstration unit's variables whose paths begin with one of `prefixes`.
inline fakeunit::UnitTable demoPart(std::initializer_list<std::string> prefixes) {
    const fakeunit::UnitTable demo = fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
    fakeunit::UnitTable table;
    for (auto const& [path, variable] : demo.variables)
        for (std::string const& prefix : prefixes)
            if (path.rfind(prefix, 0) == 0) table.add(variable);
    return table;
}

}  // namespace screenstest
