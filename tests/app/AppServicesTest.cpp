// The executable's services: the reboot sender through the real device link, against a fake unit on
// loopback, and the panel elements install() registers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/AppServices.h"
#include "controls/binding/ControlServices.h"
#include "controls/panel/PanelElementRegistry.h"
#include "link/ControllerManager.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;
using fakeunit::UnitVariable;

TEST(AppServices, TheRebootSenderSetsTheUnitsRebootVariableToYes) {
    FakeUnit unit(UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml"));
    UnitVariable reboot;
    reboot.path = "\\\\Node\\SV\\Reboot";
    reboot.isString = true;
    reboot.text = "No";
    unit.setVariable(reboot);
    unit.start();
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    manager.workCallback = [] {};

    AppServices::sendReboot(unit.address());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (unit.variable(reboot.path).text != "Yes" && std::chrono::steady_clock::now() < deadline) {
        manager.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(unit.variable(reboot.path).text, "Yes");
    EXPECT_TRUE(unit.waitForLine("set \"\\\\Node\\SV\\Reboot\\$\" \"Yes\""));
    EXPECT_EQ(unit.loginsAccepted(), 1);
    manager.reset();
}

TEST(AppServices, InstallHandsThePanelLoaderTheWizardsWidgets) {
    const char* const widgets[] = {"EquipmentChooser", "FilterTable", "TuningsTable", "MicMap", "KnobAdjust"};
    for (const char* name : widgets) PanelElementRegistry::unregisterElement(name);
    AppServices::install();
    for (const char* name : widgets) EXPECT_NE(PanelElementRegistry::find(name), nullptr) << name;
}

}  // namespace
