// CompressorGraph: the transfer curve and its inverse, the handles, what a frame draws on the fixed
// -60..0 dB mapping, picking, and a failed init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "graphs/CompressorGraph.h"
#include "graphs/GraphAxisPresets.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using graphtest::commandsIn;
using graphtest::GraphStageTest;

namespace {

using Command = fw::RecordingRenderer::Command;

// Square, like the panel's frames.
const fw::CCSize kSize = graphtest::kDynamicsFrame;
float node(float db) {
    return graphtest::dynamicsNode(db);
}

class CompressorGraphTest : public GraphStageTest {
protected:
    /// A graph with axes other than -60..0 (the curve ignores them), lower-left corner at the origin.
    CompressorGraph* placed(float t, int k, float r, float g, float level = -60.f) {
        CompressorGraph* c = CompressorGraph::create();
        _ticksForGraphType(c, "GEQGraph");
        c->setPreferredSize(kSize);
        c->setAnchorPoint(CCPoint(0.f, 0.f));
        c->setPosition(0.f, 0.f);
        scene->addChild(c);
        set(c, t, k, r, g, level);
        return c;
    }
    static void set(CompressorGraph* c, float t, int k, float r, float g, float level) {
        c->threshold = t;
        c->silkBend = k;
        c->ratio = r;
        c->gain = g;
        c->maxInputLevel = (level + 60.f) * 100.f / 60.f;
    }
};

using graphtest::rgba;
const fw::ccColor4F kLightGrey{0.8f, 0.8f, 0.8f, 1.f};

}  // namespace

// ============================================================================================
// Curve and handles
// ============================================================================================

TEST_F(CompressorGraphTest, TheCurveBendsOverTheKneeAndTheHandlesSitWhereItsValuesSay) {
    CompressorGraph* c = placed(-20.f, 10, 4.f, 0.f);
    EXPECT_FLOAT_EQ(c->yForX(-60.f), -60.f);
    EXPECT_FLOAT_EQ(c->yForX(-30.f), -30.f);
    EXPECT_FLOAT_EQ(c->yForX(-20.f), -21.875f);
    EXPECT_FLOAT_EQ(c->yForX(-10.f), -17.5f);
    EXPECT_FLOAT_EQ(c->yForX(0.f), -15.f);
    EXPECT_EQ(c->ratioPointForX(0.f), CCPoint(0.f, -15.f));
    EXPECT_EQ(c->thresholdPoint(), CCPoint(-20.f, -20.f));
    EXPECT_EQ(c->gainPoint(), CCPoint(-60.f, -60.f));

    // With 20 dB of gain the curve leaves the top edge: the ratio handle sits one step before.
    c->gain = 20.f;
    EXPECT_FLOAT_EQ(c->yForX(0.f), 5.f);
    const CCPoint ratio = c->ratioPointForX(0.f);
    EXPECT_NEAR(ratio.x, -16.7f, 0.051f);
    EXPECT_NEAR(ratio.y, 0.033f, 0.03f);
    EXPECT_GE(ratio.y, 0.f);
    EXPECT_EQ(c->gainPoint(), CCPoint(-60.f, -40.f));
    EXPECT_EQ(c->thresholdPoint(), CCPoint(-20.f, 0.f));

    // A hard knee: a corner at the threshold, and no division by zero.
    set(c, -20.f, 0, 4.f, 0.f, -60.f);
    EXPECT_FLOAT_EQ(c->yForX(-20.f), -20.f);
    EXPECT_FLOAT_EQ(c->yForX(-19.f), -19.75f);
    EXPECT_FLOAT_EQ(c->yForX(-21.f), -21.f);

    // xForY inverts yForX inside and outside the knee, also with gain.
    for (float g : {0.f, 6.f}) {
        set(c, -20.f, 10, 4.f, g, -60.f);
        for (float x : {-55.f, -30.5f, -25.f, -20.f, -12.f, -5.f, 0.f})
            EXPECT_NEAR(c->xForY(c->yForX(x)), x, 1e-3f) << x << " gain " << g;
    }
    EXPECT_FLOAT_EQ(c->ratio, 4.f);
    EXPECT_FLOAT_EQ(CompressorGraph().ratio, 1.f) << "no compression until the unit reports a ratio";
}

// ============================================================================================
// Drawing
// ============================================================================================

TEST_F(CompressorGraphTest, TheShadedRegionsRunUpToTheInputLevelEachClosedAtItsEndOnTheFixedMapping) {
    CompressorGraph* c = placed(-20.f, 10, 4.f, 0.f, -60.f);
    const fw::ccColor4F yellow = rgba(DynamicsGraph::kKneeReduction);
    const fw::ccColor4F green = rgba(DynamicsGraph::kSignal);
    const fw::ccColor4F red = rgba(DynamicsGraph::kReduction);
    auto strips = [&] {
        std::vector<Command> out;
        for (auto const& cmd : renderer.commands())
            if (cmd.type == fw::Primitive::TriangleStrip &&
                cmd.state.program == fw::kCCShader_PositionColor && !cmd.vertices.empty() &&
                cmd.vertices[0].color.a < 0.6f)
                out.push_back(cmd);
        return out;
    };
    step();
    EXPECT_TRUE(strips().empty()) << "no input: nothing shaded";

    // -25 dB, inside the knee: the knee reduction and the signal up to it, the signal below the knee.
    set(c, -20.f, 10, 4.f, 0.f, -25.f);
    step();
    auto mid = strips();
    ASSERT_EQ(mid.size(), 3u);
    EXPECT_EQ(commandsIn(renderer, fw::Primitive::TriangleStrip, yellow).size(), 1u);
    EXPECT_EQ(commandsIn(renderer, fw::Primitive::TriangleStrip, green).size(), 2u);
    const Command& below = mid[1];  // -60 to the knee start, closed there
    EXPECT_NEAR(below.vertices.front().x, node(-60.f), 1e-3f);
    EXPECT_NEAR(below.vertices.back().x, node(-30.f), 1e-3f);
    EXPECT_NEAR(below.vertices.back().y, node(-30.f), 1e-3f);
    EXPECT_NEAR(below.vertices[below.vertices.size() - 2].y, node(-60.f), 1e-3f);
    const Command& knee = mid[2];
    EXPECT_LE(knee.vertices.back().x, node(-25.f) + 1e-3f) << "the knee's signal stops at the level, open";

    // 0 dB: all five regions, each closed by its end pair; the red-orange one reaches the right edge.
    set(c, -20.f, 10, 4.f, 0.f, 0.f);
    step();
    auto full = strips();
    ASSERT_EQ(full.size(), 5u);
    EXPECT_EQ(commandsIn(renderer, fw::Primitive::TriangleStrip, red).size(), 1u);
    const float ends[5] = {-10.f, -30.f, -10.f, 0.f, 0.f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(full[size_t(i)].vertices.back().x, node(ends[i]), 1e-3f) << i;
        EXPECT_EQ(full[size_t(i)].vertices.size() % 2, 0u);
    }
    const Command& reduction = full[4];
    EXPECT_NEAR(reduction.vertices[reduction.vertices.size() - 2].y, node(-15.f), 1e-3f);
    EXPECT_NEAR(reduction.vertices.back().y, node(0.f), 1e-3f);
}

TEST_F(CompressorGraphTest, TheKneeIsDottedTheCurveClippedAtTheTopAndTheDashesStopAtZeroDecibels) {
    CompressorGraph* c = placed(-20.f, 10, 4.f, 20.f, -60.f);
    step();
    std::vector<Command> dots;
    for (auto const& cmd : commandsIn(renderer, fw::Primitive::LineLoop, kLightGrey))
        if (cmd.state.lineWidth == 0.5f) dots.push_back(cmd);
    EXPECT_GE(dots.size(), 200u);
    EXPECT_LE(dots.size(), 202u);
    EXPECT_EQ(dots.front().vertices.size(), 30u);

    // Curve segments and dashes: light grey, 2 wide, never above 0 dB or right of it.
    const auto lines = commandsIn(renderer, fw::Primitive::Lines, kLightGrey);
    ASSERT_FALSE(lines.empty());
    bool topEdge = false;
    for (auto const& cmd : lines) {
        EXPECT_EQ(cmd.state.lineWidth, 2.f);
        for (auto const& v : cmd.vertices) {
            EXPECT_LE(v.y, node(0.f) + 1e-3f);
            EXPECT_LE(v.x, node(0.f) + 1e-3f);
        }
        // The part of the curve above the plot runs along its top edge to the right edge.
        topEdge =
            topEdge || (std::fabs(cmd.vertices[0].y - node(0.f)) < 1e-3f &&
                        std::fabs(cmd.vertices[1].y - node(0.f)) < 1e-3f &&
                        std::fabs(cmd.vertices[1].x - node(0.f)) < 1e-3f && cmd.vertices[0].x < node(-16.f));
    }
    EXPECT_TRUE(topEdge);

    // A hard knee: one dot, at the threshold.
    set(c, -20.f, 0, 4.f, 0.f, -60.f);
    step();
    dots.clear();
    for (auto const& cmd : commandsIn(renderer, fw::Primitive::LineLoop, kLightGrey))
        if (cmd.state.lineWidth == 0.5f) dots.push_back(cmd);
    ASSERT_EQ(dots.size(), 1u);
    float cx = 0.f, cy = 0.f;
    for (auto const& v : dots[0].vertices) {
        cx += v.x / 30.f;
        cy += v.y / 30.f;
    }
    EXPECT_NEAR(cx, node(-20.f), 0.01f);
    EXPECT_NEAR(cy, node(-20.f), 0.01f);
}

TEST_F(CompressorGraphTest, HandlesInGreenRedAndYellowTheSelectedOneFilledLargerNoneWhileTouchIsOff) {
    CompressorGraph* c = placed(-20.f, 10, 4.f, 0.f);
    auto handles = [&](fw::ccColor4F colour) {
        std::vector<Command> out;
        for (auto const& cmd : commandsIn(renderer, fw::Primitive::LineLoop, colour))
            if (cmd.vertices.size() == 45u) out.push_back(cmd);
        return out;
    };
    auto radius = [](Command const& cmd, CCPoint centre) {
        return CCPoint(cmd.vertices[0].x, cmd.vertices[0].y).getDistance(centre);
    };
    step();
    const fw::ccColor4F greenC{0.f, 1.f, 0.f, 1.f}, redC{1.f, 0.f, 0.f, 1.f}, yellowC{1.f, 1.f, 0.f, 1.f};
    ASSERT_EQ(handles(greenC).size(), 1u);
    ASSERT_EQ(handles(redC).size(), 1u);
    ASSERT_EQ(handles(yellowC).size(), 1u);
    EXPECT_NEAR(radius(handles(yellowC)[0], CCPoint(node(-20.f), node(-20.f))), 15.f, 0.01f);
    EXPECT_NEAR(radius(handles(redC)[0], CCPoint(node(0.f), node(-15.f))), 15.f, 0.01f);
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::TriangleFan, yellowC).empty());

    c->thresholdTouched = true;
    step();
    const auto fill = commandsIn(renderer, fw::Primitive::TriangleFan, yellowC);
    ASSERT_EQ(fill.size(), 1u);
    const auto ring = handles(kLightGrey);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_NEAR(radius(ring[0], CCPoint(node(-20.f), node(-20.f))), 18.f, 0.01f);

    c->setTouchEnabled(false);
    step();
    EXPECT_TRUE(handles(greenC).empty() && handles(redC).empty() && handles(yellowC).empty());
}

// ============================================================================================
// Touch and init
// ============================================================================================

TEST_F(CompressorGraphTest, APickTakesTheNearestHandleWithinThirtyTwoPointsThresholdFirstOnATie) {
    CompressorGraph* c = placed(-20.f, 10, 4.f, 0.f);
    struct Case {
        CCPoint at;  // dB
        bool threshold, ratio, gain;
    };
    // Threshold at (-20, -20), ratio at (0, -15), gain at (-60, -60).
    const Case cases[] = {
        {CCPoint(-19.f, -21.f), true, false, false},
        {CCPoint(-1.f, -14.f), false, true, false},
        {CCPoint(-58.f, -59.f), false, false, true},
        {CCPoint(-40.f, -10.f), false, false, false},  // claimed, nothing picked
    };
    for (Case const& k : cases) {
        down(node(k.at.x), node(k.at.y));
        EXPECT_EQ(c->thresholdTouched, k.threshold) << k.at.x;
        EXPECT_EQ(c->ratioTouched, k.ratio) << k.at.x;
        EXPECT_EQ(c->gainTouched, k.gain) << k.at.x;
        up(node(k.at.x), node(k.at.y));
        EXPECT_FALSE(c->thresholdTouched || c->ratioTouched || c->gainTouched);
    }
    // Equidistant from the threshold and the ratio handle: the threshold wins.
    set(c, -2.f, 0, 1.f, 0.f, -60.f);  // threshold (-2, -2), ratio (0, 0)
    down(node(-1.f), node(-1.f));
    EXPECT_TRUE(c->thresholdTouched);
    EXPECT_FALSE(c->ratioTouched);
    up(node(-1.f), node(-1.f));
}

namespace {
class FailingCompressorGraph : public CompressorGraph {
public:
    static FailingCompressorGraph* create() { return fw::ccCreate<FailingCompressorGraph>(); }

protected:
    bool initBase() override { return false; }
};
}  // namespace

TEST_F(CompressorGraphTest, AFailedBaseInitFailsTheGraphSoTheLoaderGetsNone) {
    EXPECT_EQ(FailingCompressorGraph::create(), nullptr);
    EXPECT_NE(CompressorGraph::create(), nullptr);
}

TEST_F(CompressorGraphTest, DragsWriteTheThresholdGainAndRatioTheHandleStandsFor) {
    CompressorGraph* c = placed(0.f, 0, 1.f, 0.f);
    c->bindVariablesToSV();
    auto sv = [](std::string const& name) { return R"("\\Preset\Compressor\SV\)" + name; };
    receive({"subr " + sv("Threshold") + R"(\*" "-20.0 dB" "-20" "66" "-20")",
             "subr " + sv("Ratio") + R"(\*" "4.0:1" "4" "3" "4")",
             "subr " + sv("Gain") + R"(\*" "0.0 dB" "0" "0" "0")",
             "subr " + sv("SilkBend") + R"(\*" "10 dB" "10" "33" "10")",
             "subr " + sv("MaxInputLevel") + R"(\*" "75 %" "75" "75" "75")"});
    ASSERT_FLOAT_EQ(c->threshold, -20.f);
    ASSERT_EQ(c->silkBend, 10);
    EXPECT_FLOAT_EQ(c->maxInputLevel, 75.f);
    sent();

    struct Case {
        CCPoint from, to;  // dB: the handle, then where the finger goes
        std::vector<std::string> sets;
    };
    auto setLine = [&](char const* name, char const* value) {
        return "set " + sv(name) + "\\f\" \"" + value + "\"\n";
    };
    const Case cases[] = {
        {CCPoint(-20.f, -20.f), CCPoint(-30.f, -10.f), {setLine("Threshold", "-20")}},
        {CCPoint(-60.f, -60.f), CCPoint(-40.f, -30.f), {setLine("Gain", "10")}},
        {CCPoint(0.f, -15.f), CCPoint(-10.f, -17.5f), {setLine("Ratio", "4")}},
        {CCPoint(0.f, -15.f), CCPoint(-10.f, -25.f), {}},  // leaves the plot left of the threshold
        {CCPoint(0.f, -15.f), CCPoint(-19.f, 0.f), {setLine("Ratio", "1")}},  // 0.05 goes as 1
        {CCPoint(0.f, -15.f), CCPoint(-20.f, -20.f), {}},  // exactly on the threshold point
        {CCPoint(-20.f, -20.f), CCPoint(-70.f, -70.f), {setLine("Threshold", "-60")}},  // kept in the plot
    };
    for (Case const& k : cases) {
        down(node(k.from.x), node(k.from.y));
        move(node(k.to.x), node(k.to.y));
        up(node(k.to.x), node(k.to.y));
        const std::vector<std::string> lines = sent();
        EXPECT_EQ(lines, k.sets) << k.to.x << ", " << k.to.y;
        EXPECT_FLOAT_EQ(c->threshold, -20.f) << "the curve waits for the unit's report";
        // The unit takes each write (the next write of a value waits for that), then the test puts
        // the curve back.
        ctltest::Lines answers;
        for (std::string const& line : lines) answers.push_back("setr" + line.substr(3, line.size() - 4));
        if (!answers.empty()) receive(answers);
        CompressorGraphTest::set(c, -20.f, 10, 4.f, 0.f, -15.f);
    }

    // Above a threshold point over the plot, a line falling to the right gives a negative ratio,
    // which goes as 100.
    receive({"subr " + sv("Gain") + R"(\*" "30.0 dB" "30" "100" "30")"});
    down(node(-40.f), node(-10.f));
    ASSERT_FALSE(c->thresholdTouched || c->ratioTouched || c->gainTouched);
    c->ratioTouched = true;
    move(node(-10.f), node(5.f));
    EXPECT_EQ(sent(), std::vector<std::string>{setLine("Ratio", "100")});
    up(node(-10.f), node(5.f));
}
