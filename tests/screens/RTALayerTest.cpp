// The analyser screen with the shipped "RTA" panel: its names, the level binding it hands its graph
// and where that binding goes when the screen leaves or the panel has no graph; then the same
// screen against the fake unit over the real console link.
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/binding/OV4GuiControl.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/RTAGraph.h"
#include "screens/RTALayer.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

constexpr int kRTA = 11;
using screenstest::kHome;
const std::string kLevels = R"("\\Preset\RTA\SV\AllMeters\$")";

class RTALayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kRTA, [] { return RTALayer::create(); });
        sent();
    }
    static size_t controls() { return OV4GuiControl::_allGuiControls.size(); }
    /// How many of the lines ask for the analyser's levels.
    static long polls(screenstest::Lines const& lines) {
        return std::count(lines.begin(), lines.end(), "asyncget " + kLevels);
    }
};

TEST_F(RTALayerTest, OpensTheAnalyserAndItsGraphReadsTheLevelsTheScreenBoundUntilTheScreenLeaves) {
    const size_t before = controls();
    ASSERT_NE(dynamic_cast<RTALayer*>(open(kRTA)), nullptr);
    RTALayer* screen = dynamic_cast<RTALayer*>(mainScene->getCurrentLayer());
    EXPECT_STREQ(screen->getPanelName(), "RTA");
    EXPECT_EQ(screen->getContext(), "RTA");
    auto* title = component<fw::CCLabelBMFont>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->getString()), "RTA");
    auto* graph = component<RTAGraph>("graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_FLOAT_EQ(graph->yMin, -50.f);
    EXPECT_FLOAT_EQ(graph->yMax, 10.f);
    EXPECT_FALSE(graph->isTouchEnabled());

    // One polled text binding, held by the graph.
    ASSERT_NE(graph->levelSource, nullptr);
    EXPECT_EQ(controls(), before + 1);
    EXPECT_EQ(polls(sent()), 1);
    receive({"get " + kLevels + R"( "-12 -24.5 -3")"});
    step();
    EXPECT_FLOAT_EQ(graph->bars[0].level, -12.f);
    EXPECT_FLOAT_EQ(graph->bars[1].level, -24.5f);
    EXPECT_FLOAT_EQ(graph->bars[2].level, -3.f);
    EXPECT_FLOAT_EQ(graph->bars[3].level, -60.f);
    // The answer brings the next poll.
    EXPECT_EQ(polls(sent()), 1);

    open(kHome);
    EXPECT_EQ(controls(), before);
    sent();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(polls(sent()), 0);
}

TEST_F(RTALayerTest, ALoadedScreenBindsNothingUntilItSubscribes) {
    RTALayer* screen = RTALayer::create();
    mainScene->addChild(screen);
    screen->load();
    auto found = screen->components->find("graph");
    ASSERT_NE(found, screen->components->end());
    auto* graph = dynamic_cast<RTAGraph*>(found->second);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->levelSource, nullptr);
    step();
    EXPECT_EQ(polls(sent()), 0);
    screen->subscribe();
    EXPECT_NE(graph->levelSource, nullptr);
    EXPECT_EQ(polls(sent()), 1);
    screen->unload();
    screen->removeFromParent();
}

TEST_F(RTALayerTest, APanelWithoutTheGraphLeavesNoBindingPollingTheUnit) {
    const char* panels[] = {
        R"(<Settings gridX="1024" gridY="768"/><Panel><Label id="title" text="" pos="512,665;600,40"/></Panel>)",
        R"(<Settings gridX="1024" gridY="768"/><Panel><Label id="graph" text="" pos="512,340;600,40"/></Panel>)",
    };
    for (const char* xml : panels) {
        SCOPED_TRACE(xml);
        usePanels({{"RTA", xml}});
        const size_t before = controls();
        for (int visit = 0; visit < 3; ++visit) {
            ASSERT_NE(dynamic_cast<RTALayer*>(open(kRTA)), nullptr);
            open(kHome);
        }
        EXPECT_EQ(controls(), before);
        sent();
        for (int i = 0; i < 5; ++i) step();
        EXPECT_EQ(polls(sent()), 0);
    }
}

#ifdef RZ4_HAVE_FAKE_UNIT

class RTALayerUnitTest : public screenstest::FakeUnitScreenTest<RTALayerTest> {
protected:
    fakeunit::UnitTable table() override {
        fakeunit::UnitTable table;
        fakeunit::UnitVariable levels;
        levels.path = R"(\\Preset\RTA\SV\AllMeters)";
        levels.isString = true;
        levels.text = "-20 -25 -30";
        table.add(levels);
        return table;
    }
    /// The lines the unit received that write anything.
    long writes() {
        long count = 0;
        for (auto const& line : fake->receivedLines())
            if (line.text.rfind("set ", 0) == 0 || line.text.rfind("bump ", 0) == 0) ++count;
        return count;
    }
};

TEST_F(RTALayerUnitTest, TheUnitsLevelTextMovesTheBarsAndATouchOnTheGraphSendsNothing) {
    open(kRTA);
    auto* graph = component<RTAGraph>("graph");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(frameUntil([&] { return graph->bars[2].level == -30.f; }));
    EXPECT_FLOAT_EQ(graph->bars[0].level, -20.f);
    bool polled = false;
    for (auto const& line : fake->receivedLines())
        if (line.text.rfind("asyncget " + kLevels, 0) == 0) polled = true;
    EXPECT_TRUE(polled);

    fake->changeValue(R"(\\Preset\RTA\SV\AllMeters)", "\\$", {"-6 -7"});
    ASSERT_TRUE(frameUntil([&] { return graph->bars[0].level == -6.f; }));
    EXPECT_FLOAT_EQ(graph->bars[1].level, -7.f);
    EXPECT_FLOAT_EQ(graph->bars[2].level, -30.f);

    const fw::CCPoint centre = graph->convertToWorldSpace(fw::CCPoint(graph->getContentSize().width / 2.f,
                                                                       graph->getContentSize().height / 2.f));
    fw::CCTouch* finger = touchAt(centre.x, centre.y);
    auto send = [&](void (fw::CCTouchDispatcher::*phase)(fw::CCSet*, fw::CCEvent*), float x, float y) {
        finger->setTouchInfo(finger->getID(), x, 768.f - y);
        fw::CCSet* set = fw::CCSet::create();
        set->addObject(finger);
        (fw::CCDirector::sharedDirector()->getTouchDispatcher()->*phase)(set, nullptr);
    };
    send(&fw::CCTouchDispatcher::touchesBegan, centre.x, centre.y);
    send(&fw::CCTouchDispatcher::touchesMoved, centre.x + 40.f, centre.y - 60.f);
    send(&fw::CCTouchDispatcher::touchesEnded, centre.x + 40.f, centre.y - 60.f);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(writes(), 0);
}

#endif

}  // namespace
