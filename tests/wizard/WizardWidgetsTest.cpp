// The start-up registration: after it, the panel loader builds each of the five wizard widgets from
// its element, sized to its frame, and a "MicMap" is static exactly when "forcePos1" is "yes".
#include <string>
#include <vector>

#include "controls/panel/PanelElementRegistry.h"
#include "controls/panel/PanelLoader.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/FilterTable.h"
#include "wizard/KnobAdjust.h"
#include "wizard/MicMap.h"
#include "wizard/TuningsTable.h"
#include "wizard/WizardWidgets.h"

namespace {

// Gives null both when the panel has no such id and when the widget under it is of another type,
// so a single null check in a test covers both cases.
template <typename T>
T* component(PanelLoader::PanelInfo const& panel, std::string const& id) {
    auto it = panel.idMap.find(id);
    return it == panel.idMap.end() ? nullptr : dynamic_cast<T*>(it->second);
}

TEST(WizardWidgets, RegistersTheFiveWizardElements) {
    // The registry is shared by the whole process. Taking the names out first means that entries
    // left by an earlier test cannot make this one pass.
    for (char const* name : {"EquipmentChooser", "FilterTable", "TuningsTable", "MicMap", "KnobAdjust"})
        PanelElementRegistry::unregisterElement(name);
    WizardWidgets::registerFactories();
    for (char const* name : {"EquipmentChooser", "FilterTable", "TuningsTable", "MicMap", "KnobAdjust"}) {
        PanelElementRegistry::Entry const* entry = PanelElementRegistry::find(name);
        ASSERT_NE(entry, nullptr) << name;
        // These elements must be registered as plain widgets: not marked as a graph, and with a
        // callable creator.
        EXPECT_FALSE(entry->graph) << name;
        EXPECT_TRUE(bool(entry->createWidget)) << name;
    }
}

class WizardPanelTest : public wizardtest::WizardStageTest {
protected:
    void SetUp() override {
        WizardStageTest::SetUp();
        // Has to follow the base set-up, which points the file search at the application's assets
        // alone; this call replaces both the root and the search paths so that the fixture panels
        // are found too.
        wizardtest::useAssetsAndPanelFixtures();
        PanelLoader::getInstance()->layout = 1;
        // The loader is a singleton that outlives the fixture while the handler captures this, so
        // TearDown() must take the handler out again.
        PanelLoader::getInstance()->setDiagnosticHandler(
            [this](std::string const& text) { diagnostics.push_back(text); });
        WizardWidgets::registerFactories();
    }
    void TearDown() override {
        WizardStageTest::TearDown();
        PanelLoader::getInstance()->setDiagnosticHandler({});
    }
    std::vector<std::string> diagnostics;
};

TEST_F(WizardPanelTest, ThePanelLoaderBuildsEachWidgetForItsFrame) {
    // These two texts are what the live map is checked against at the end: "4 (Best)" gives four
    // positions, and "Three" gives the zero-based position 2.
    fakeunit::UnitTable table;
    table.add(wizardtest::textVariable(R"(\\Node\Wizard\SV\AutoEQMeasurements)", "4 (Best)"));
    table.add(wizardtest::textVariable(R"(\\Node\Wizard\SV\CurrentMicPosition)", "Three"));
    wizardtest::ConnectedUnit link(table);
    ASSERT_TRUE(link.connected);

    std::vector<PanelLoader::PanelInfo> panels;
    PanelLoader::getInstance()->load("wizard_widgets", panels, "");
    ASSERT_EQ(panels.size(), 1u);
    scene->addChild(panels[0].root);
    // The message after << is evaluated only when the check fails, so diagnostics[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(diagnostics.empty()) << diagnostics[0];

    auto* chooser = component<EquipmentChooser>(panels[0], "Chooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_FLOAT_EQ(chooser->table->getWidth(), 480.f);
    // Heights are written as rows times the row height of 35: 7 rows make 245 here, and 10 rows
    // make 350 for the filter table.
    EXPECT_FLOAT_EQ(chooser->table->getViewHeight(), 7 * 35.f);
    EXPECT_EQ(chooser->getPosition(), fw::CCPoint(460.f, 580.f));
    auto* filter = component<FilterTable>(panels[0], "FilterTable");
    ASSERT_NE(filter, nullptr);
    EXPECT_FLOAT_EQ(filter->table->getWidth(), 180.f);
    EXPECT_FLOAT_EQ(filter->table->getViewHeight(), 10 * 35.f);
    auto* tunings = component<TuningsTable>(panels[0], "Tunings");
    ASSERT_NE(tunings, nullptr);
    EXPECT_FLOAT_EQ(tunings->columns.getColumnWidth(1), 168.f);
    EXPECT_NE(component<KnobAdjust>(panels[0], "Knob"), nullptr);

    auto* live = component<MicMap>(panels[0], "Map");
    auto* still = component<MicMap>(panels[0], "StaticMap");
    ASSERT_NE(live, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(live->isLive());
    EXPECT_FALSE(still->isLive());
    EXPECT_FLOAT_EQ(live->getScale(), 1.f);
    EXPECT_FLOAT_EQ(still->getScale(), 0.5f) << "its \"scale\"";
    // The texts arrive over the socket while the manager processes, so the count and the position
    // are awaited rather than read once.
    EXPECT_TRUE(link.pump([&] { return live->getPositionCount() == 4 && live->getCurrentPosition() == 2; }));
}

TEST_F(WizardPanelTest, TheMeasuringPagesShowEveryMicrophonePositionClearOfTheButtonsAndTexts) {
    fakeunit::UnitTable table;
    table.add(wizardtest::textVariable(R"(\\Node\Wizard\SV\AutoEQMeasurements)", "4 (Best)"));
    table.add(wizardtest::textVariable(R"(\\Node\Wizard\SV\CurrentMicPosition)", "Four"));
    wizardtest::ConnectedUnit link(table);
    ASSERT_TRUE(link.connected);
    for (char const* page : {"Wizard/EQ/AutoEQPlaceMic", "Wizard/EQ/AutoEQMeasuring"}) {
        SCOPED_TRACE(page);
        std::vector<PanelLoader::PanelInfo> panels;
        PanelLoader::getInstance()->load(page, panels, "");
        ASSERT_EQ(panels.size(), 1u);
        scene->addChild(panels[0].root);
        auto* map = component<MicMap>(panels[0], "MicMap");
        ASSERT_NE(map, nullptr);
        // The layout is measured only after the unit's values have arrived, since they set the
        // number of positions and the current one; "Four" is the zero-based position 3.
        ASSERT_TRUE(
            link.pump([&] { return map->getPositionCount() == 4 && map->getCurrentPosition() == 3; }));
        // Takes the node's own content box through its transform and those of its parents, so that
        // boxes from different branches of the panel can be compared in one coordinate system.
        auto world = [](fw::CCNode* node) {
            return fw::CCRectApplyAffineTransform(
                fw::CCRect(0.f, 0.f, node->getContentSize().width, node->getContentSize().height),
                node->nodeToWorldTransform());
        };
        std::vector<fw::CCRect> others;
        for (char const* id : {"BackButton", "CancelButton", "NextButton", "Image2"}) {
            auto found = panels[0].idMap.find(id);
            ASSERT_NE(found, panels[0].idMap.end()) << id;
            others.push_back(world(found->second));
        }
        std::vector<fw::CCNode*> const& nodes = map->getNodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            // A hidden node covers nothing on the page, so it may lie anywhere.
            if (!nodes[i]->isVisible()) continue;
            const fw::CCRect r = world(nodes[i]);
            EXPECT_GE(r.getMinY(), 0.f) << "node " << i;
            EXPECT_LE(r.getMaxY(), 485.f) << "node " << i << " reaches the page's texts";
            for (fw::CCRect const& other : others)
                EXPECT_FALSE(r.intersectsRect(other)) << "node " << i << " lies under another component";
        }
        // The loop above skips hidden nodes and would pass with nothing shown; these two checks
        // make sure that the marker and the fourth label were really measured.
        EXPECT_TRUE(nodes[MicMap::MARKER]->isVisible());
        EXPECT_TRUE(nodes[MicMap::FIRST_LABEL + 3]->isVisible());
        // Both pages share one scene, so this panel leaves before the next one is loaded.
        panels[0].root->removeFromParent();
    }
}

}  // namespace
