// What the screen tests that run against the fake unit share: the fake unit on its own loopback
// address, connected over the real console link before the scene starts.
#pragma once

#include "ScreenSteps.h"
#include "ScreensTestSupport.h"

#include <memory>
#include <string>

#include "FakeUnit.h"
#include "UnitTable.h"

namespace screenstest {

/// `Base` (a ModuleScreenTest) against the fake unit serving `unitTable()`.
template <typename Base>
class AgainstFakeUnit : public Base {
protected:
    virtual fakeunit::UnitTable unitTable() = 0;

    void SetUp() override {
        fake = std::make_unique<fakeunit::FakeUnit>(unitTable());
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

    /// The demonstration unit's variables whose paths begin with one of `prefixes`.
    static fakeunit::UnitTable demoPart(std::initializer_list<std::string> prefixes) {
        const fakeunit::UnitTable demo = fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
        fakeunit::UnitTable table;
        for (auto const& [path, variable] : demo.variables)
            for (std::string const& prefix : prefixes)
                if (path.rfind(prefix, 0) == 0) table.add(variable);
        return table;
    }

    std::unique_ptr<fakeunit::FakeUnit> fake;
};

}  // namespace screenstest
