// ZRNGraph: its 48 bindings, when the curves are recomputed, and the humps, outlines and sum line it
// draws for the notches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphs/GraphAxisPresets.h"
#include "graphs/ZRNGraph.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using fw::CCSize;
using graphtest::GraphStageTest;

namespace {

// A plot of 600 x 200 points from (45, 45): one point per grid point, 10 points a dB, 0 dB at y 245.
const CCSize kZRNSize(675.f, 275.f);
constexpr float kZRNZeroY = 245.f;

std::string sv(int band, const char* parameter) {
    return R"("\\Preset\Zrn\SV\Band_)" + std::to_string(band) + "_" + parameter;
}
/// The unit's report of a band parameter's value in units.
std::string report(int band, const char* parameter, const std::string& value) {
    return "subr " + sv(band, parameter) + R"(\*" ")" + value + R"(" ")" + value + R"(" "0" ")" + value + R"(")";
}

bool nearColour(fw::ccColor4F const& a, fw::ccColor4F const& b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
}

class ZRNGraphTest : public GraphStageTest {
protected:
    /// A graph with the feedback-suppression axes, its lower-left corner at the world origin.
    ZRNGraph* placed() {
        ZRNGraph* g = ZRNGraph::create();
        _ticksForGraphType(g, "ZRNGraph");
        g->setPreferredSize(kZRNSize);
        g->setAnchorPoint(CCPoint(0.f, 0.f));
        g->setPosition(0.f, 0.f);
        scene->addChild(g);
        return g;
    }
    /// Runs one frame and keeps its commands.
    void frame() {
        renderer.clearCommands();
        step();
    }
    /// The frame's hump strips, in drawing order.
    std::vector<fw::RecordingRenderer::Command> humps() {
        std::vector<fw::RecordingRenderer::Command> out;
        for (auto const& cmd : renderer.commands())
            if (cmd.state.program == fw::kCCShader_Position_uColor && cmd.type == fw::Primitive::TriangleStrip)
                out.push_back(cmd);
        return out;
    }
    /// The frame's outline strokes in that opaque colour.
    std::vector<fw::RecordingRenderer::Command> strokes(fw::ccColor4F colour) {
        colour.a = 1.f;
        return graphtest::strokesIn(renderer, colour);
    }
    /// Where each of those strokes starts and ends along x, in drawing order (outlines are 1 wide).
    std::vector<std::pair<float, float>> spans(fw::ccColor4F colour) {
        std::vector<std::pair<float, float>> out;
        for (auto const& cmd : strokes(colour)) {
            const auto centre = graphtest::strokeCentre(cmd, 1.f);
            out.emplace_back(centre.front().x, centre.back().x);
        }
        return out;
    }
    /// The spans match want within float error.
    static void expectSpans(std::vector<std::pair<float, float>> const& got,
                            std::vector<std::pair<float, float>> const& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1e-3f) << "stroke " << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-3f) << "stroke " << i;
        }
    }
    /// One stroke across the whole plot, point 0 at x 45 to point 600 at x 645.
    static std::vector<std::pair<float, float>> whole() { return {{45.f, 645.f}}; }
    static void setBand(ZRNGraph* g, int band, double frequency, double gain, double q) {
        g->calculator.bandRows[band].frequency = frequency;
        g->calculator.bandRows[band].gain = gain;
        g->calculator.bandRows[band].q = q;
    }
};

}  // namespace

// ============================================================================================
// Bindings
// ============================================================================================

TEST_F(ZRNGraphTest, BindsFrequencyGainQAndStatusOfTwelveBandsAndWritesNone) {
    ZRNGraph* g = placed();
    std::vector<std::string> subscriptions;
    for (int band = 1; band <= 12; ++band)
        for (const char* p : {"Frequency", "Gain", "Q", "FilterStatus"})
            subscriptions.push_back("sub " + sv(band, p) + "\\*\"\n");
    EXPECT_EQ(sent(), subscriptions);
    for (auto const& row : g->calculator.bandRows) {
        EXPECT_EQ(row.frequency, 20000.0);
        EXPECT_EQ(row.gain, 0.0);
        EXPECT_EQ(row.q, 1.0);
    }
    EXPECT_EQ(g->calculator.bandCount, 12);
    EXPECT_FALSE(g->isTouchEnabled());

    receive({report(12, "Frequency", "2500"), report(12, "Gain", "-9.5"), report(12, "Q", "30"),
             report(12, "FilterStatus", "2")});
    EXPECT_EQ(g->calculator.bandRows[11].frequency, 2500.0);
    EXPECT_EQ(g->calculator.bandRows[11].gain, -9.5);
    EXPECT_EQ(g->calculator.bandRows[11].q, 30.0);
    EXPECT_EQ(g->calculator.bandRows[11].status, 2);

    // A touch on the plot is not claimed and sends nothing.
    down(300.f, 150.f);
    move(350.f, 100.f);
    up(350.f, 100.f);
    step();
    EXPECT_TRUE(sent().empty());
}

// ============================================================================================
// Curves
// ============================================================================================

TEST_F(ZRNGraphTest, TheCurvesAreRecomputedWhenAnyFrequencyGainOrQDiffersFromTheLastOnes) {
    ZRNGraph* g = placed();
    setBand(g, 1, 20000.0, -6.0, 20.0);
    setBand(g, 2, 20000.0, -6.0, 20.0);
    step();
    const int base = g->recomputeCount;
    step();
    EXPECT_EQ(g->recomputeCount, base) << "no change, no recompute";

    struct Case {
        const char* what;
        void (*change)(ZRNGraph*);
    };
    const Case cases[] = {
        {"a Q alone", [](ZRNGraph* z) { z->calculator.bandRows[1].q = 25.0; }},
        {"changes that cancel in a sum",
         [](ZRNGraph* z) {
             z->calculator.bandRows[1].frequency -= 100.0;
             z->calculator.bandRows[2].frequency += 100.0;
         }},
        // 2.4e5 in single precision steps by 1/64; a Q step of 0.01 vanishes in a float sum.
        {"a step below a float sum's resolution", [](ZRNGraph* z) { z->calculator.bandRows[5].q += 0.01; }},
        {"a status is not a curve parameter", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = g->recomputeCount;
        if (c.change) {
            c.change(g);
        } else {
            g->calculator.bandRows[3].status = 7;
        }
        step();
        EXPECT_EQ(g->recomputeCount, before + (c.change ? 1 : 0));
    }
}

TEST_F(ZRNGraphTest, NotchesSitAtTheirFrequencyOnTheLogGridAndAreCutFlatAtMinusTwenty) {
    ZRNGraph* g = placed();
    setBand(g, 3, 1000.0, -12.0, 10.0);
    setBand(g, 4, 200.0, -45.0, 1.0);
    step();
    ASSERT_EQ(g->curvePoints.size(), 601u);
    // f = 20 x 10^(3i/600): 1 kHz is point 339.79, so the notch's deepest point is 340.
    auto deepest = [&](int column) {
        int at = 0;
        for (int i = 1; i < 601; ++i)
            if (g->curvePoints[size_t(i)][size_t(column)] < g->curvePoints[size_t(at)][size_t(column)]) at = i;
        return at;
    };
    EXPECT_EQ(deepest(3), 340);
    EXPECT_NEAR(g->curvePoints[340][3], -12.f, 0.2f);
    EXPECT_NEAR(g->curvePoints[0][3], 0.f, 0.01f);
    // The 40 dB notch at 200 Hz (point 200) is cut at -20 over a run of points, and so is the sum.
    int floor = 0;
    for (auto const& point : g->curvePoints) floor += point[4] == -20.f ? 1 : 0;
    EXPECT_GT(floor, 2);
    EXPECT_EQ(g->curvePoints[200][4], -20.f);
    EXPECT_EQ(g->curvePoints[200][ZRNGraph::kSumColumn], -20.f);
    for (auto const& point : g->curvePoints)
        for (float v : point) {
            EXPECT_GE(v, -20.f);
            EXPECT_LE(v, 0.f);
        }

    // The cut part has no outline: the curve on each side of it is one stroke, ending and starting
    // at the first and last point on the floor.
    frame();
    int first = -1, last = -1;
    for (int i = 1; i < 601; ++i)
        if (g->curvePoints[size_t(i - 1)][4] == -20.f && g->curvePoints[size_t(i)][4] == -20.f) {
            if (first < 0) first = i - 1;
            last = i;
        }
    ASSERT_GT(first, 0);
    const std::vector<std::pair<float, float>> cut{{45.f, 45.f + float(first)}, {45.f + float(last), 645.f}};
    expectSpans(spans(ZRNGraph::bandColours[4]), cut);
    expectSpans(spans(ZRNGraph::bandColours[3]), whole());
}

// ============================================================================================
// Drawing
// ============================================================================================

TEST_F(ZRNGraphTest, BeforeAnyReportOnlyTheHighlightBandAndTheSumLieFlatOnTheZeroLine) {
    ZRNGraph* g = placed();
    frame();
    const auto strips = humps();
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(strips[0].vertices.size(), 1202u);
    for (auto const& v : strips[0].vertices) EXPECT_NEAR(v.y, kZRNZeroY, 1e-3f);
    EXPECT_TRUE(nearColour(strips[0].vertices[0].color, ZRNGraph::bandColours[0]));
    expectSpans(spans(ZRNGraph::bandColours[0]), whole());
    expectSpans(spans(ZRNGraph::sumColour), whole());
    for (auto const& cmd : strokes(ZRNGraph::sumColour))
        for (CCPoint const& p : graphtest::strokeCentre(cmd, 1.f)) EXPECT_NEAR(p.y, kZRNZeroY, 1e-3f);
    EXPECT_EQ(g->highlightBand, 0);
}

TEST_F(ZRNGraphTest, HumpsHangFromZeroInTheirColoursWithTheHighlightBandLastAndABandAtZeroGoes) {
    ZRNGraph* g = placed();
    setBand(g, 0, 4000.0, -3.0, 8.0);
    setBand(g, 2, 500.0, -15.0, 12.0);
    setBand(g, 7, 2500.0, -6.0, 20.0);
    frame();
    auto strips = humps();
    ASSERT_EQ(strips.size(), 3u);
    // Bands 2 and 7 in band order, then band 0 on top.
    const int order[] = {2, 7, 0};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(order[k]);
        auto const& cmd = strips[size_t(k)];
        ASSERT_EQ(cmd.type, fw::Primitive::TriangleStrip);
        ASSERT_EQ(cmd.vertices.size(), 1202u);
        EXPECT_TRUE(nearColour(cmd.vertices[0].color, ZRNGraph::bandColours[size_t(order[k])]));
        EXPECT_EQ(cmd.state.blend, fw::kCCBlendFuncAlpha);
        EXPECT_TRUE(cmd.state.lineSmooth);
        for (int i = 0; i < 601; i += 100) {
            EXPECT_NEAR(cmd.vertices[size_t(2 * i)].x, 45.f + float(i), 1e-3f);
            EXPECT_NEAR(cmd.vertices[size_t(2 * i)].y, kZRNZeroY, 1e-3f);
            EXPECT_NEAR(cmd.vertices[size_t(2 * i + 1)].x, 45.f + float(i), 1e-3f);
            EXPECT_NEAR(cmd.vertices[size_t(2 * i + 1)].y,
                        kZRNZeroY + 10.f * g->curvePoints[size_t(i)][size_t(order[k])], 1e-3f);
        }
    }
    // Band 2's narrow notch of -15 dB at 500 Hz (point 279.6, between two grid points) reaches
    // below -12 dB there.
    float lowest = kZRNZeroY;
    for (auto const& v : strips[0].vertices) lowest = std::min(lowest, v.y);
    EXPECT_LT(lowest, kZRNZeroY - 120.f);
    EXPECT_GE(lowest, kZRNZeroY - 150.f - 1e-3f);
    // Outlines opaque in the band colours; the sum in grey; smoothing off after the graph
    // and the framework's blending back.
    expectSpans(spans(ZRNGraph::bandColours[7]), whole());
    expectSpans(spans(ZRNGraph::sumColour), whole());
    for (auto const& cmd : strokes(ZRNGraph::bandColours[2])) EXPECT_TRUE(cmd.state.lineSmooth);
    EXPECT_FALSE(renderer.state().lineSmooth);
    EXPECT_EQ(renderer.state().blend, fw::kCCBlendFuncDefault);

    // Reported back at exactly 0 dB, band 7 goes at the next frame; band 0 at 0 dB stays.
    g->calculator.bandRows[7].gain = 0.0;
    g->calculator.bandRows[0].gain = 0.0;
    frame();
    strips = humps();
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_TRUE(nearColour(strips[0].vertices[0].color, ZRNGraph::bandColours[2]));
    EXPECT_TRUE(nearColour(strips[1].vertices[0].color, ZRNGraph::bandColours[0]));
    EXPECT_TRUE(strokes(ZRNGraph::bandColours[7]).empty());
}
