// RTAGraph: the parse of the level text, the peak hold frame by frame, the bars and ticks it draws,
// and its level binding (no value yet, replaced, freed with the graph).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVString.h"
#include "graphs/GraphAxisPresets.h"
#include "graphs/RTAGraph.h"
#include "link/GuiSV.h"
#include "link/NetPath.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using fw::CCSize;
using graphtest::GraphStageTest;

namespace {

// A plot of 310 x 240 points from (45, 45): 10 points a slot, 4 dB for every 16 points.
const CCSize kRTASize(385.f, 315.f);
constexpr float kBottom = 45.f;
constexpr float kHeight = 240.f;
const std::string kLevels = R"("\\Preset\RTA\SV\AllMeters\$")";

class RTAGraphTest : public GraphStageTest {
protected:
    /// A graph with the analyser's axes, its lower-left corner at the world origin.
    RTAGraph* placed() {
        RTAGraph* g = RTAGraph::create();
        _ticksForGraphType(g, "RTAGraph");
        g->setPreferredSize(kRTASize);
        g->setAnchorPoint(CCPoint(0.f, 0.f));
        g->setPosition(0.f, 0.f);
        scene->addChild(g);
        return g;
    }
    /// A polled text binding of the analyser's levels, as the screen makes it.
    static OV4GuiSVString* levelBinding() {
        Tarnhollow::NetPath path;
        path.setNode("unit").setVD("Preset").addObject("RTA").setSV("AllMeters");
        return OV4GuiSVString::create(*ControlServices::getCtrlMgr(), path, static_cast<std::string*>(nullptr),
                                      CT_METER_POLLED);
    }
    /// The frame's untextured strips (bars and ticks; the grid draws no strips).
    std::vector<fw::RecordingRenderer::Command> strips() {
        std::vector<fw::RecordingRenderer::Command> out;
        for (auto const& cmd : renderer.commands())
            if (cmd.type == fw::Primitive::TriangleStrip && !cmd.state.texture) out.push_back(cmd);
        return out;
    }
    /// Whether the frame drew anything besides textured glyphs (the labels).
    bool drewUntextured() {
        return std::any_of(renderer.commands().begin(), renderer.commands().end(),
                           [](auto const& cmd) { return !cmd.state.texture; });
    }
};

std::vector<float> levels(RTAGraph const* g) {
    std::vector<float> out;
    for (auto const& bar : g->bars) out.push_back(bar.level);
    return out;
}

void expectColour(fw::RenderVertex const& v, fw::ccColor4B c) {
    EXPECT_NEAR(v.color.r * 255.f, c.r, 1e-3f);
    EXPECT_NEAR(v.color.g * 255.f, c.g, 1e-3f);
    EXPECT_NEAR(v.color.b * 255.f, c.b, 1e-3f);
    EXPECT_NEAR(v.color.a * 255.f, c.a, 1e-3f);
}

}  // namespace

// ============================================================================================
// Levels
// ============================================================================================

TEST_F(RTAGraphTest, TheLevelTextSetsTheBarsItReachesAndLeavesTheOthers) {
    struct Case {
        const char* text;
        std::vector<float> head;  ///< bars 0.. as expected; the rest keep -7
        int reached;              ///< bars the text set
    };
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += std::to_string(-i) + (i < 39 ? " " : "");
    std::vector<float> first31;
    for (int i = 0; i < 31; ++i) first31.push_back(float(-i));
    const Case cases[] = {
        {"-20 -30.5", {-20.f, -30.5f}, 2},
        {"-10  -20", {-10.f, -20.f, -20.f}, 3},
        {"-10 -20 ", {-10.f, -20.f}, 2},
        {forty.c_str(), first31, 31},
        {"-3 loud -4", {-3.f, 0.f, -4.f}, 3},
        {"", {}, 0},
    };
    RTAGraph* g = RTAGraph::create();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (auto& bar : g->bars) bar.level = -7.f;
        g->parseLevels(c.text);
        std::vector<float> expected = c.head;
        expected.resize(RTAGraph::kBarCount, -7.f);
        EXPECT_EQ(levels(g), expected);
    }
}

TEST_F(RTAGraphTest, APeakHoldsFifteenFramesAndThenSinksAThirdOfADecibelAFrameUntilTheLevelReachesIt) {
    RTAGraph* g = placed();
    g->levelText = "0";
    step();
    EXPECT_FLOAT_EQ(g->bars[0].peak, 0.f);
    EXPECT_FLOAT_EQ(g->bars[0].peakTimer, 0.f);
    g->levelText = "-40";
    for (int frame = 1; frame <= 15; ++frame) {
        step();
        EXPECT_FLOAT_EQ(g->bars[0].peak, 0.f) << frame;
    }
    EXPECT_FLOAT_EQ(g->bars[0].peakTimer, 0.5f);
    for (int frame = 16; frame <= 18; ++frame) {
        step();
        EXPECT_NEAR(g->bars[0].peak, -float(frame - 15) / 3.f, 1e-4f) << frame;
    }
    // The level climbs back past the sinking peak: the peak follows it and holds again.
    g->levelText = "-0.5";
    step();
    EXPECT_FLOAT_EQ(g->bars[0].peak, -0.5f);
    step();
    EXPECT_FLOAT_EQ(g->bars[0].peak, -0.5f);
    // A bar the text does not reach keeps its level and so its peak.
    EXPECT_FLOAT_EQ(g->bars[1].peak, -60.f);
}

// ============================================================================================
// Drawing
// ============================================================================================

TEST_F(RTAGraphTest, BarsRiseThroughTheColourStopsAndTicksSitOnThePeaksAfterTheGrid) {
    RTAGraph* g = placed();
    // Bar 0 at the floor draws nothing; bars 1 to 4 reach a third, two thirds, the top and beyond.
    g->levelText = "-50 -30 -10 10 25";
    renderer.clearCommands();
    step();
    const auto s = strips();
    ASSERT_EQ(s.size(), 8u);
    ASSERT_TRUE(drewUntextured());

    struct Bar {
        int index;
        size_t vertices;
        float top;
        fw::ccColor4B upper;
    };
    const Bar bars[] = {
        {1, 4, kBottom + kHeight / 3.f, {78, 0, 176, 255}},
        {2, 6, kBottom + kHeight * 2.f / 3.f, {120, 0, 126, 255}},
        {3, 8, kBottom + kHeight, {251, 0, 4, 255}},
        {4, 8, kBottom + kHeight, {251, 0, 4, 255}},
    };
    for (size_t k = 0; k < 4; ++k) {
        Bar const& b = bars[k];
        SCOPED_TRACE(b.index);
        auto const& cmd = s[k];
        ASSERT_EQ(cmd.vertices.size(), b.vertices);
        const float centre = 45.f + (float(b.index) + 0.5f) * 10.f;
        for (size_t v = 0; v < cmd.vertices.size(); v += 2) {
            EXPECT_NEAR(cmd.vertices[v].x, centre - 4.f, 1e-3f);
            EXPECT_NEAR(cmd.vertices[v + 1].x, centre + 4.f, 1e-3f);
        }
        EXPECT_NEAR(cmd.vertices[0].y, kBottom, 1e-3f);
        expectColour(cmd.vertices[0], {4, 0, 251, 255});
        EXPECT_NEAR(cmd.vertices.back().y, b.top, 1e-3f);
        expectColour(cmd.vertices.back(), b.upper);
        expectColour(cmd.vertices[cmd.vertices.size() - 2], b.upper);
        EXPECT_EQ(cmd.state.program, fw::kCCShader_PositionColor);
        EXPECT_EQ(cmd.state.blend, fw::kCCBlendFuncAlpha);
    }
    // The 6-vertex bar's middle pair sits on the first stop.
    EXPECT_NEAR(s[1].vertices[2].y, kBottom + 0.37f * kHeight, 1e-3f);
    expectColour(s[1].vertices[2], {87, 0, 168, 255});

    // Then the ticks: ±2 points about each peak (the levels of this first frame), half-white.
    for (size_t k = 0; k < 4; ++k) {
        auto const& tick = s[4 + k];
        ASSERT_EQ(tick.vertices.size(), 4u);
        float lo = 1e9f, hi = -1e9f;
        for (auto const& v : tick.vertices) {
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
            expectColour(v, {255, 255, 255, 128});
        }
        EXPECT_NEAR(lo, bars[k].top - 2.f, 1e-3f);
        EXPECT_NEAR(hi, bars[k].top + 2.f, 1e-3f);
    }
}

TEST_F(RTAGraphTest, WithoutASourceTheGridShowsWithoutBarsAndBeforeAValueOnlyTheLabelsShow) {
    RTAGraph* g = placed();
    renderer.clearCommands();
    step();
    EXPECT_TRUE(strips().empty());
    EXPECT_TRUE(drewUntextured()) << "the grid is drawn";

    // Bound but not yet answered: nothing of the graph's own, not even the grid.
    g->levelSource.reset(levelBinding());
    EXPECT_EQ(sent(), (ctltest::Lines{"asyncget " + kLevels + "\n"}));
    renderer.clearCommands();
    step();
    EXPECT_FALSE(drewUntextured());
    EXPECT_FALSE(renderer.commands().empty()) << "the axis labels still show";

    receive({"get " + kLevels + R"( "-20 -30")"});
    renderer.clearCommands();
    step();
    EXPECT_EQ(g->levelText, "-20 -30");
    EXPECT_FLOAT_EQ(g->bars[1].level, -30.f);
    EXPECT_EQ(strips().size(), 4u);
}

TEST_F(RTAGraphTest, ASourceReplacedOrLeftWithTheGraphIsFreed) {
    RTAGraph* g = placed();
    g->levelSource.reset(levelBinding());
    EXPECT_EQ(OV4GuiControl::_allGuiControls.size(), 1u);
    g->levelSource.reset(levelBinding());
    EXPECT_EQ(OV4GuiControl::_allGuiControls.size(), 1u);
    g->removeFromParent();  // the teardown checks the last one went with the graph
}
