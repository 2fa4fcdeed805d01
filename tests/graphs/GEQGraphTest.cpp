// GEQGraph: the 31 band bindings, the bars and knobs it draws, and what a drag or a draw-mode
// sweep writes to the unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "controls/binding/OV4GuiSVUnits.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/GEQGraph.h"
#include "graphs/GraphAxisPresets.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using fw::CCSize;
using graphtest::GraphStageTest;

namespace {

// A plot of 310 x 240 points from (45, 45): 10 points a slot and 10 points a dB, 0 dB at y 165.
const CCSize kGEQSize(385.f, 315.f);
constexpr float kZeroY = 165.f;
constexpr float kPitch = 10.f;

/// A graph that keeps what it would write instead of sending it.
class RecordingGEQ : public GEQGraph {
public:
    using GEQGraph::GEQGraph;
    static RecordingGEQ* create(std::string const& object) {
        return fw::ccCreate<RecordingGEQ>(fw::ccOwnInit{}, object);
    }
    std::vector<std::pair<int, float>> writes;

protected:
    void writeGain(int band, float gain) override { writes.emplace_back(band, gain); }
};

std::string band(int i) {
    return R"("\\Preset\StereoGEQ\SV\)" + std::string(GEQGraph::bands[i]);
}

class GEQGraphTest : public GraphStageTest {
protected:
    /// A graph of "StereoGEQ" with the graphic-EQ axes, its lower-left corner at the world origin.
    template <typename G = GEQGraph>
    G* placed() {
        G* g = G::create("StereoGEQ");
        _ticksForGraphType(g, "GEQGraph");
        g->setPreferredSize(kGEQSize);
        g->setAnchorPoint(CCPoint(0.f, 0.f));
        g->setPosition(0.f, 0.f);
        scene->addChild(g);
        return g;
    }
    /// The 4-vertex strips of the last frame: the bars, then the knobs.
    std::vector<fw::RecordingRenderer::Command> strips() {
        std::vector<fw::RecordingRenderer::Command> out;
        for (auto const& cmd : renderer.commands())
            if (cmd.type == fw::Primitive::TriangleStrip) out.push_back(cmd);
        return out;
    }
};

struct Quad {
    float left, bottom, right, top;
};

void expectQuad(fw::RecordingRenderer::Command const& cmd, Quad const& q, fw::ccColor4B colour) {
    ASSERT_EQ(cmd.vertices.size(), 4u);
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (auto const& v : cmd.vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        bottom = std::min(bottom, v.y);
        top = std::max(top, v.y);
        EXPECT_NEAR(v.color.r * 255.f, colour.r, 1e-3f);
        EXPECT_NEAR(v.color.g * 255.f, colour.g, 1e-3f);
        EXPECT_NEAR(v.color.b * 255.f, colour.b, 1e-3f);
        EXPECT_NEAR(v.color.a * 255.f, colour.a, 1e-3f);
    }
    EXPECT_NEAR(left, q.left, 1e-3f);
    EXPECT_NEAR(right, q.right, 1e-3f);
    EXPECT_NEAR(bottom, q.bottom, 1e-3f);
    EXPECT_NEAR(top, q.top, 1e-3f);
    EXPECT_EQ(cmd.state.program, fw::kCCShader_PositionColor);
    EXPECT_EQ(cmd.state.blend, fw::kCCBlendFuncAlpha);
}

}  // namespace

// ============================================================================================
// Bindings
// ============================================================================================

TEST_F(GEQGraphTest, BindsTheThirtyOneBandsAndAGainChangesOnlyWhenTheUnitReportsIt) {
    GEQGraph* g = placed();
    std::vector<std::string> subscriptions;
    for (int i = 0; i < GEQGraph::kBandCount; ++i) subscriptions.push_back("sub " + band(i) + "\\*\"\n");
    EXPECT_EQ(sent(), subscriptions);
    EXPECT_EQ(std::string(GEQGraph::bands[0]), "20 Hz");
    EXPECT_EQ(std::string(GEQGraph::bands[17]), "1.0 kHz");
    EXPECT_EQ(std::string(GEQGraph::bands[30]), "20.0 kHz");
    for (float gain : g->gains) EXPECT_EQ(gain, 0.f);
    EXPECT_EQ(g->selectedBand, -1);
    EXPECT_FALSE(g->drawMode);

    receive({"subr " + band(17) + R"(\*" "-3.5 dB" "-3.5" "35" "-3.5")"});
    EXPECT_FLOAT_EQ(g->gains[17], -3.5f);
    EXPECT_FLOAT_EQ(g->gains[16], 0.f);

    // A drag on that knob sends the gain at the finger; the bar waits for the unit.
    const CCPoint knob = g->pointForChannel(17);
    down(knob.x, knob.y);
    EXPECT_EQ(g->selectedBand, 17);
    move(knob.x, kZeroY + 60.f);
    EXPECT_EQ(sent(), std::vector<std::string>{"set " + band(17) + "\\f\" \"6\"\n"});
    step();
    EXPECT_FLOAT_EQ(g->gains[17], -3.5f);
    receive({"setr " + band(17) + R"(\f" "6")"});
    EXPECT_FLOAT_EQ(g->gains[17], 6.f);
    up(knob.x, kZeroY + 60.f);
}

// ============================================================================================
// Drawing
// ============================================================================================

TEST_F(GEQGraphTest, BarsRunFromTheZeroLineToTheGainInTheBandsColourAndKnobsSitOnEveryGain) {
    GEQGraph* g = placed();
    g->gains.fill(-40.f);  // no bars
    g->gains[0] = 6.f;
    g->gains[15] = -3.f;
    g->gains[30] = 12.f;
    g->gains[29] = -29.5f;  // just above the floor: a bar below the plot
    g->gains[28] = -30.f;   // at the floor: none
    step();
    const auto drawn = strips();
    ASSERT_EQ(drawn.size(), 4u + 31u);

    // Slot centres 45 + (i + 0.5) x 10, bars 8 points wide.
    expectQuad(drawn[0], {46.f, kZeroY, 54.f, kZeroY + 60.f}, {252, 40, 3, 192});
    expectQuad(drawn[1], {196.f, kZeroY - 30.f, 204.f, kZeroY}, {251, 133, 2, 192});
    expectQuad(drawn[2], {336.f, kZeroY - 295.f, 344.f, kZeroY}, {251, 219, 2, 192});
    expectQuad(drawn[3], {346.f, kZeroY, 354.f, kZeroY + 120.f}, {251, 226, 2, 192});

    // Knobs: one point wider than the bar each side, 8 points tall, for any gain.
    const fw::ccColor4B white{255, 255, 255, 128};
    const int knobs[] = {0, 15, 28, 30};
    for (int i : knobs) {
        SCOPED_TRACE(i);
        const float y = kZeroY + g->gains[i] * 10.f;
        const float centre = 45.f + (float(i) + 0.5f) * kPitch;
        expectQuad(drawn[4 + i], {centre - 5.f, y - 4.f, centre + 5.f, y + 4.f}, white);
    }

    g->drawMode = true;
    step();
    EXPECT_EQ(strips().size(), 4u) << "no knobs in draw mode";
}

// ============================================================================================
// Touch
// ============================================================================================

TEST_F(GEQGraphTest, ATouchPicksTheNearestKnobWithinThirtyTwoPointsAndTheDragWritesTheClampedGain) {
    RecordingGEQ* g = placed<RecordingGEQ>();
    const CCPoint k7 = g->pointForChannel(7);
    const CCPoint k8 = g->pointForChannel(8);

    // A finger equally far from knobs 7 and 8, found among the floats around their middle.
    CCPoint tie((k7.x + k8.x) / 2.f, kZeroY);
    for (int n = 0; n < 64 && tie.getDistance(k7) != tie.getDistance(k8); ++n)
        tie.x = std::nextafter(tie.x, tie.getDistance(k7) < tie.getDistance(k8) ? k8.x : k7.x);
    ASSERT_EQ(tie.getDistance(k7), tie.getDistance(k8));

    struct Case {
        char const* what;
        CCPoint at;
        int picked;
    };
    const Case cases[] = {
        {"on a knob", k8, 8},
        {"31.9 points above it", CCPoint(k8.x, kZeroY + 31.9f), 8},
        {"32 points above it", CCPoint(k8.x, kZeroY + 32.f), -1},
        {"equally far from two", tie, 7},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        g->writes.clear();
        down(c.at.x, c.at.y);
        EXPECT_EQ(g->selectedBand, c.picked);
        move(c.at.x, kZeroY + 50.f);
        up(c.at.x, kZeroY + 50.f);
        if (c.picked < 0) {
            EXPECT_TRUE(g->writes.empty());
        } else {
            ASSERT_EQ(g->writes.size(), 1u);
            EXPECT_EQ(g->writes[0].first, c.picked);
            EXPECT_FLOAT_EQ(g->writes[0].second, 5.f);
        }
    }

    // Below and above the plot the drag writes the axis ends.
    g->writes.clear();
    down(k8.x, k8.y);
    move(k8.x, 10.f);
    move(k8.x, 400.f);
    up(k8.x, 400.f);
    EXPECT_EQ(g->writes, (std::vector<std::pair<int, float>>{{8, -12.f}, {8, 12.f}}));

    // Outside the graph, or while it is disabled, the touch is not taken.
    g->writes.clear();
    down(k8.x, 500.f);
    move(k8.x, kZeroY);
    g->setEnabled(false);
    down(k8.x, k8.y);
    move(k8.x, kZeroY);
    EXPECT_TRUE(g->writes.empty());
}

TEST_F(GEQGraphTest, InDrawModeASweepWritesTheBandUnderEachStepClampedToTheAxis) {
    RecordingGEQ* g = placed<RecordingGEQ>();
    g->drawMode = true;
    const float x100 = g->graphToNodeX(100.f);
    const float x800 = g->graphToNodeX(800.f);

    down(x100, kZeroY + 20.f);
    EXPECT_EQ(g->selectedBand, -1) << "draw mode picks nothing";
    EXPECT_TRUE(g->writes.empty());

    // 0.903 decade in one event: 18 steps along the straight line from 2 dB at 100 Hz to a point
    // 155 points below the plot's floor, 17.5 dB lower; the last steps lie below the plot.
    move(x800, 10.f);
    ASSERT_EQ(g->writes.size(), 18u);
    std::vector<int> bands;
    for (auto const& w : g->writes) {
        bands.push_back(w.first);
        EXPECT_GE(w.second, -12.f);
        EXPECT_LE(w.second, 12.f);
    }
    // Steps 0.05 decade apart over bands about 0.1 decade apart (the nominal frequencies are
    // rounded): each band up to three times, in order.
    EXPECT_EQ(bands, (std::vector<int>{8, 8, 8, 9, 9, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16}));
    EXPECT_NEAR(g->writes[0].second, 2.f - 17.5f / 18.f, 1e-3f);
    EXPECT_FLOAT_EQ(g->writes.back().second, -12.f) << "the finger below the plot writes the floor";

    // No change of x: one step at the new place, here above the plot.
    g->writes.clear();
    move(x800, 400.f);
    EXPECT_EQ(g->writes, (std::vector<std::pair<int, float>>{{16, 12.f}}));
    up(x800, 400.f);
}
