// The feedback-suppression screen with the shipped "ZRN" panel: its names, the filter mode in the
// title, the two clear buttons and a panel without them; then the same screen against the fake
// unit over the real console link.
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/SVHelper.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/ZRNGraph.h"
#include "link/NetPath.h"
#include "screens/ZRNLayer.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
// Defined only where the fake unit's header is found. Without it the cases at the end drop out of
// the build, and those fed by the scripted unit still run.
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

constexpr int kZRN = 10;
using screenstest::kHome;

// Opens the quote but leaves it open, so the caller adds the aspect and the closing quote.
// zrn("ClearLive") followed by \$" "1" gives "\\Preset\Zrn\SV\ClearLive\$" "1". Left open, it also
// serves as a prefix in setsOn().
std::string zrn(const std::string& sv) {
    return R"("\\Preset\Zrn\SV\)" + sv;
}
/// The unit's report of a text state variable.
std::string textReport(const std::string& sv, const std::string& text) {
    // For "FilterMode" and "Live" the line is subr "\\Preset\Zrn\SV\FilterMode\*" "Live" "0" "0"
    // "0".
    return "subr " + zrn(sv) + R"(\*" ")" + text + R"(" "0" "0" "0")";
}
// Keeps the order of the lines. The space after "set" is part of the match, so a "setr" line is
// not counted as a write.
screenstest::Lines setsIn(screenstest::Lines const& lines) {
    screenstest::Lines sets;
    for (auto const& line : lines)
        if (line.rfind("set ", 0) == 0) sets.push_back(line);
    return sets;
}

class ZRNLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kZRN, [] { return ZRNLayer::create(); });
        // Drops what connecting has sent, so that a test reads only its own lines.
        sent();
    }
    // SVHelper is reached through static calls, so its requests are not tied to one fixture. They
    // are ended before the base class resets the units, and none is left pending for the next
    // test.
    void TearDown() override {
        SVHelper::disableAll();
        SVHelper::cleanup();
        ModuleScreenTest::TearDown();
    }
    std::string title() {
        auto* label = component<fw::CCLabelBMFont>("title");
        return label ? label->getString() : "<none>";
    }
};

TEST_F(ZRNLayerTest, TheTitleCarriesEachFilterModeTheUnitReports) {
    ZRNLayer* screen = dynamic_cast<ZRNLayer*>(open(kZRN));
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->getPanelName(), "ZRN");
    EXPECT_EQ(screen->getContext(), "Zrn");
    EXPECT_EQ(title(), "Zerran");
    auto* graph = component<ZRNGraph>("graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_FLOAT_EQ(graph->yMin, -20.f);
    EXPECT_FLOAT_EQ(graph->yMax, 0.f);
    ASSERT_NE(screen->modeControl, nullptr);

    struct Case {
        const char* mode;
        const char* title;
    };
    // Each title is made afresh from the plain name: were the mode appended to the shown title,
    // the second case would still contain "Live". An empty mode leaves the two spaces around it
    // next to each other.
    const Case cases[] = {
        {"Live", "Zerran ( Live mode )"},
        {"Fixed + Live", "Zerran ( Fixed + Live mode )"},
        {"", "Zerran (  mode )"},
    };
    for (Case const& c : cases) {
        receive({textReport("FilterMode", c.mode)});
        EXPECT_EQ(title(), c.title) << c.mode;
    }
}

// A second binding subscribes before the screen exists and receives the mode. The screen then has
// to take its title from the mirror, since no report comes between open() and the check.
TEST_F(ZRNLayerTest, AModeTheMirrorAlreadyHoldsTitlesTheScreenAsItLoads) {
    Tarnhollow::NetPath path;
    path.setNode(address()).setVD("Preset").addObject("Zrn").setSV("FilterMode");
    std::string held;
    // `held` is declared before the binding that writes to it, so it is destroyed after it.
    std::unique_ptr<OV4GuiSVString> other(
        OV4GuiSVString::create(*ControlServices::getCtrlMgr(), path, &held, CT_SUBSCRIBE));
    receive({textReport("FilterMode", "Fixed")});
    ASSERT_EQ(held, "Fixed");
    open(kZRN);
    EXPECT_EQ(title(), "Zerran ( Fixed mode )");
    // Left, the screen's binding is gone: a later report does not reach the next screen.
    open(kHome);
    receive({textReport("FilterMode", "Live")});
    // The other binding still gets the new mode, which shows that the report was processed
    // although the screen had been left.
    EXPECT_EQ(held, "Live");
}

// A press leaves a request pending under the variable's key until the unit's reading arrives. A
// reading of "0" leads to one write of "1"; a reading of "1" ends the request with no write.
TEST_F(ZRNLayerTest, EachClearButtonWritesOneUnlessTheUnitStillReportsOne) {
    open(kZRN);
    struct Case {
        const char* button;
        int tag;
        const char* sv;
    };
    const Case cases[] = {{"ClearLiveButton", 1, "ClearLive"}, {"ClearAllButton", 2, "ClearAll"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = component<RZ4ControlButton>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTag(), c.tag);

        press(button);
        const std::string key = std::string("Preset;Zrn;") + c.sv;
        EXPECT_TRUE(SVHelper::isPending(key));
        // Drops the lines the press itself sent, so the check below sees only what the reading of
        // "0" sets off.
        sent();
        receive({"get " + zrn(c.sv) + R"(\$" "0")"});
        EXPECT_EQ(setsIn(sent()), screenstest::Lines{"set " + zrn(c.sv) + R"(\$" "1")"});
        // The unit confirms the write and then reads "1"; with that the request is no longer
        // pending and the next press can start a new one.
        receive({"setr " + zrn(c.sv) + R"(\$" "1")", "get " + zrn(c.sv) + R"(\$" "1")"});
        EXPECT_FALSE(SVHelper::isPending(key));
        step();

        // The unit still reads "1": a second press writes nothing.
        press(button);
        receive({"get " + zrn(c.sv) + R"(\$" "1")"});
        EXPECT_TRUE(setsIn(sent()).empty());
        EXPECT_FALSE(SVHelper::isPending(key));
        step();
    }
}

// The title and one button are missing, and the other button's id belongs to a label. The mode
// report then arrives with no label to show it, and must cause neither a write nor an error.
TEST_F(ZRNLayerTest, APanelWithoutTheTitleOrTheButtonsIsShownAndNothingIsWritten) {
    usePanels({{"ZRN", R"(<Settings gridX="1024" gridY="768"/><Panel>
        <Label id="ClearLiveButton" text="" pos="512,300;200,40"/>
        <ZRNGraph id="graph" pos="512,370;960,500"/></Panel>)"}});
    ASSERT_NE(dynamic_cast<ZRNLayer*>(open(kZRN)), nullptr);
    EXPECT_EQ(title(), "<none>");
    receive({textReport("FilterMode", "Live")});
    step();
    EXPECT_TRUE(setsIn(sent()).empty());
    EXPECT_TRUE(errors.empty());
}

#ifdef RZ4_HAVE_FAKE_UNIT

// One wide range holds every number the table uses, such as a frequency of 20000 and a gain of -6,
// so a single helper does for all band variables.
fakeunit::UnitVariable variable(std::string const& sv, double units) {
    fakeunit::UnitVariable v;
    v.path = R"(\\Preset\Zrn\SV\)" + sv;
    v.linked = true;
    v.min = -1000000;
    v.max = 1000000;
    v.setUnits(units);
    return v;
}

fakeunit::UnitVariable text(std::string const& sv, std::string const& value) {
    fakeunit::UnitVariable v;
    v.path = R"(\\Preset\Zrn\SV\)" + sv;
    v.isString = true;
    v.text = value;
    return v;
}

class ZRNLayerUnitTest : public screenstest::FakeUnitScreenTest<ZRNLayerTest> {
protected:
    fakeunit::UnitTable table() override {
        fakeunit::UnitTable table;
        for (int band = 1; band <= 12; ++band) {
            const std::string prefix = "Band_" + std::to_string(band) + "_";
            table.add(variable(prefix + "Frequency", 20000));
            // Only band 3 starts with a gain other than 0, so seeing -6 in the graph proves that
            // the unit's values have arrived.
            table.add(variable(prefix + "Gain", band == 3 ? -6 : 0));
            table.add(variable(prefix + "Q", 10));
            table.add(variable(prefix + "FilterStatus", 0));
        }
        table.add(text("FilterMode", "Live"));
        table.add(text("ClearLive", "0"));
        table.add(text("ClearAll", "0"));
        return table;
    }
    // Counts by prefix and so takes in every aspect of the variable. The name must not be the
    // beginning of another one: "Band_1" would also count bands 10 to 12.
    long setsOn(std::string const& sv) {
        long count = 0;
        for (auto const& line : fake->receivedLines())
            if (line.text.rfind("set " + zrn(sv), 0) == 0) ++count;
        return count;
    }
};

TEST_F(ZRNLayerUnitTest, NotchesModeAndClearFollowTheUnit) {
    open(kZRN);
    auto* graph = component<ZRNGraph>("graph");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(frameUntil([&] { return title() == "Zerran ( Live mode )"; }));
    // Rows count from 0 and bands from 1, so row 2 is band 3; below, row 4 is band 5.
    ASSERT_TRUE(frameUntil([&] { return graph->calculator.bandRows[2].gain == -6.0; }));

    // Gain, frequency and Q of a notch change on the unit: the curves follow.
    const int recomputes = graph->recomputeCount;
    fake->changeValue(R"(\\Preset\Zrn\SV\Band_5_Gain)", "\\f", {"-12"});
    fake->changeValue(R"(\\Preset\Zrn\SV\Band_5_Frequency)", "\\f", {"1000"});
    fake->changeValue(R"(\\Preset\Zrn\SV\Band_5_Q)", "\\f", {"20"});
    // The three changes are separate reports and may be processed in different frames, so the wait
    // ends only when the row holds all of them.
    ASSERT_TRUE(frameUntil([&] {
        auto const& row = graph->calculator.bandRows[4];
        return row.gain == -12.0 && row.frequency == 1000.0 && row.q == 20.0;
    }));
    step();
    EXPECT_GT(graph->recomputeCount, recomputes);
    EXPECT_LT(graph->curvePoints[340][4], -10.f);

    fake->changeValue(R"(\\Preset\Zrn\SV\FilterMode)", "\\$", {"Fixed"});
    ASSERT_TRUE(frameUntil([&] { return title() == "Zerran ( Fixed mode )"; }));

    // A touch on the graph is not claimed and writes nothing; Clear Live sends one "1".
    const fw::CCPoint centre = graph->convertToWorldSpace(
        fw::CCPoint(graph->getContentSize().width / 2.f, graph->getContentSize().height / 2.f));
    // The graph refuses the touch, so no drag can start on it; the count for Band_1_Gain below
    // confirms that nothing was written.
    EXPECT_FALSE(graph->ccTouchBegan(touchAt(centre.x, centre.y), nullptr));
    press(component<RZ4ControlButton>("ClearLiveButton"));
    ASSERT_TRUE(frameUntil([&] { return !SVHelper::isPending("Preset;Zrn;ClearLive"); }));
    EXPECT_EQ(setsOn("ClearLive"), 1);
    EXPECT_EQ(setsOn("Band_1_Gain"), 0);
    // The demonstration unit frees its live notches (bands 1 to 4), keeps the fixed ones, and its
    // command reads "0" again for the next press.
    ASSERT_TRUE(frameUntil([&] { return graph->calculator.bandRows[0].gain == 0.0; }));
    EXPECT_EQ(graph->calculator.bandRows[3].gain, 0.0);
    // Band 5 lies outside the bands that are freed, so it keeps the -12 set above.
    EXPECT_EQ(graph->calculator.bandRows[4].gain, -12.0);
    EXPECT_EQ(fake->variable(R"(\\Preset\Zrn\SV\ClearLive)").text, "0");
    fake->changeValue(R"(\\Preset\Zrn\SV\ClearLive)", "\\$", {"0"});
    for (int i = 0; i < 5; ++i) step();
    // The command's return to "0" must not set off another write, so after five more frames the
    // count is still 1.
    EXPECT_EQ(setsOn("ClearLive"), 1);
}

#endif

}  // namespace
