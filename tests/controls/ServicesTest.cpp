// The one manager, the connected-unit record and the debug switches.
#include <gtest/gtest.h>

#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiControlT.h"
#include "controls/binding/OV4Layer.h"
#include "controls/bound/labels/DebugSwitches.h"
#include "framework/model/extension/CCControlButton.h"
#include "framework/model/runtime/CCDirector.h"

// Checks the state that controls share: the single manager, the record of the chosen unit, and the
// static debug switches. The record tests build definitions directly and treat the flags apart
// from the unit's data, since equality ignores them. The switches are statics that outlive a test,
// so their fixture puts them back to known values around each one.
TEST(ControlServices, ThereIsOneManagerWhoeverAsks) {
    Tarnhollow::ControllerManager* manager = ControlServices::getCtrlMgr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ControlServices::getCtrlMgr(), manager);
    EXPECT_EQ(OV4Layer::getCtrlMgr(), manager);
}

TEST(DeviceDefinition, StartsEmptyAndResetsToEmpty) {
    DeviceDefinition unit;
    EXPECT_EQ(unit.discoveryMethod, DeviceDefinition::DM_NONE);
    EXPECT_TRUE(unit.name.empty() && unit.address.empty() && unit.macAddress.empty() && unit.version.empty());
    EXPECT_FALSE(unit.dirty || unit.selected || unit.highlighted);

    DeviceDefinition found(DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.5", "00:00:00:00:00:00", "2.4");
    EXPECT_FALSE(found.dirty || found.selected || found.highlighted);
    found.dirty = found.selected = found.highlighted = true;
    // Resetting through the base reference must still clear the unit's own fields, as a caller
    // holding just a DefinitionBase would expect.
    DefinitionBase& row = found;
    row.reset();
    EXPECT_EQ(found, DeviceDefinition());
    // Checked separately because the equality above would pass with flags still set.
    EXPECT_FALSE(found.dirty || found.selected || found.highlighted);
}

TEST(DeviceDefinition, AssignmentCopiesTheUnitAndMarksTheRowDirtyKeepingItsSelection) {
    DeviceDefinition source(DeviceDefinition::DM_MANUAL, "", "127.0.0.9", "00:00:00:00:00:00", "");
    source.selected = true;
    DeviceDefinition target;
    target.highlighted = true;
    // The three flags behave differently: dirty becomes true although the source's is false, the
    // source's selected is not taken over, and the target's highlighted stays.
    target = source;
    EXPECT_EQ(target, source);
    EXPECT_TRUE(target.dirty);
    EXPECT_FALSE(target.selected);
    EXPECT_TRUE(target.highlighted);
}

TEST(DeviceDefinition, EqualityComparesEveryFieldButTheFlags) {
    const DeviceDefinition base(DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.5", "aa", "2.4");
    DeviceDefinition flagged = base;
    flagged.selected = flagged.dirty = true;
    EXPECT_EQ(flagged, base);
    // Each row changes one field of base, so an equality that forgot a field would fail on the
    // matching row.
    const DeviceDefinition differing[] = {
        {DeviceDefinition::DM_MANUAL, "Stage", "127.0.0.5", "aa", "2.4"},
        {DeviceDefinition::DM_DISCOVERY, "Stage2", "127.0.0.5", "aa", "2.4"},
        {DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.6", "aa", "2.4"},
        {DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.5", "bb", "2.4"},
        {DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.5", "aa", "2.5"},
    };
    for (const auto& d : differing) EXPECT_NE(d, base) << d.name << " " << d.address << " " << d.version;
}

class DebugSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugSwitches::_debugButtons.clear();
        DebugSwitches::_mode = 0;
        DebugSwitches::_simulateErrors = false;
        // Starting at 2, the last of the three debug modes, makes the first cycle wrap round to 0.
        DebugSwitches::_debugMode = 2;
    }
    void TearDown() override {
        // Drops the button entry before the director is purged, so the static map keeps no pointer
        // into a later test.
        DebugSwitches::_debugButtons.clear();
        DebugSwitches::_debugMode = 2;
        fw::CCDirector::purgeSharedDirector();
    }
};

// Each call returns the state it has just entered: the debug mode runs 0, 1, 2 and wraps, while
// the other two switches alternate.
TEST_F(DebugSwitchesTest, EachSwitchCyclesThroughItsStates) {
    EXPECT_EQ(DebugSwitches::cycleDebugMode(), 0);
    EXPECT_EQ(DebugSwitches::cycleDebugMode(), 1);
    EXPECT_EQ(DebugSwitches::cycleDebugMode(), 2);
    EXPECT_EQ(DebugSwitches::cycleDebugMode(), 0);
    EXPECT_EQ(DebugSwitches::cycleSelect(), 1);
    EXPECT_EQ(DebugSwitches::cycleSelect(), 0);
    EXPECT_EQ(DebugSwitches::cycleSelect(), 1);
    EXPECT_TRUE(DebugSwitches::cycleSimulateErrors());
    EXPECT_FALSE(DebugSwitches::cycleSimulateErrors());
}

TEST_F(DebugSwitchesTest, FocusingEndsTheSelectModeAndUnhighlightsTheSelectButtonWhenThereIsOne) {
    struct : OV4GuiControlT<float> {
        void updateControl(float const&) override {}
    } control;
    DebugSwitches::cycleSelect();
    DebugSwitches::setFocused(control);
    EXPECT_EQ(DebugSwitches::_mode, 0);
    // The lookup of the select button must not insert an entry when there is none, as operator[]
    // on a map would.
    EXPECT_TRUE(DebugSwitches::_debugButtons.empty());

    fw::extension::CCControlButton* select = fw::extension::CCControlButton::create();
    ASSERT_NE(select, nullptr);
    select->setHighlighted(true);
    DebugSwitches::_debugButtons["SEL"] = select;
    // The first setFocused() ended the select mode, so it is switched on again to give the second
    // call something to end.
    DebugSwitches::cycleSelect();
    DebugSwitches::setFocused(control);
    EXPECT_FALSE(select->isHighlighted());
    EXPECT_EQ(DebugSwitches::_mode, 0);
}
