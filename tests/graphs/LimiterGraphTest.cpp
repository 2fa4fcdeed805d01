// LimiterGraph: the transfer curve, what a frame draws on the fixed -60..0 dB mapping, picking the
// threshold handle, its drag along the diagonal, and a failed init.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "graphs/GraphAxisPresets.h"
#include "graphs/LimiterGraph.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using graphtest::commandsIn;
using graphtest::GraphStageTest;

namespace {

using Command = fw::RecordingRenderer::Command;

// Square, like the panel's frames.
const fw::CCSize kLimiterSize = graphtest::kDynamicsFrame;
// Serves both axes, because the frame is square and the graph sits at the world origin: -20 dB is
// 45 + 10 * 40 = 445 points across or up.
float limiterNode(float db) {
    return graphtest::dynamicsNode(db);
}

using graphtest::rgba;
const fw::ccColor4F kLimiterLightGrey{0.8f, 0.8f, 0.8f, 1.f};
const fw::ccColor4F kYellowHandle{1.f, 1.f, 0.f, 1.f};

class LimiterGraphTest : public GraphStageTest {
protected:
    // Puts a graph at the world origin, so its node points equal the recorded vertices and the
    // touch points. The axis preset is applied by hand because no panel loader runs here. The
    // default level of -60 dB means no input.
    LimiterGraph* placed(float t, int k, float level = -60.f) {
        LimiterGraph* g = LimiterGraph::create("Mid Outputs Limiter");
        _ticksForGraphType(g, "LimiterGraph");
        g->setPreferredSize(kLimiterSize);
        g->setAnchorPoint(CCPoint(0.f, 0.f));
        g->setPosition(0.f, 0.f);
        scene->addChild(g);
        set(g, t, k, level);
        return g;
    }
    static void set(LimiterGraph* g, float t, int k, float level) {
        g->threshold = t;
        g->silkBend = k;
        // Turns the level into the percentage the graph stores: -60 dB gives 0, -25 dB gives 35 *
        // 100 / 60 = 58.3 and 0 dB gives 100. The fields are written directly, so no binding or
        // unit report is needed.
        g->maxInputLevel = (level + 60.f) * 100.f / 60.f;
    }
    std::vector<Command> strips(fw::ccColor4B colour) {
        return commandsIn(renderer, fw::Primitive::TriangleStrip, rgba(colour));
    }
    std::vector<Command> dots() {
        std::vector<Command> out;
        // The knee dots share their grey with other lines of the frame, so the line width of 0.5
        // is what tells them apart.
        for (auto const& cmd : commandsIn(renderer, fw::Primitive::LineLoop, kLimiterLightGrey))
            if (cmd.state.lineWidth == 0.5f) out.push_back(cmd);
        return out;
    }
    std::vector<Command> handles() {
        std::vector<Command> out;
        for (auto const& cmd : commandsIn(renderer, fw::Primitive::LineLoop, kYellowHandle))
            if (cmd.vertices.size() == 45u) out.push_back(cmd);
        return out;
    }
};

CCPoint centre(Command const& cmd) {
    CCPoint c(0.f, 0.f);
    // Averages the vertices, which gives the middle of an evenly spaced ring. A command without
    // vertices yields (0, 0), as the division is inside the loop.
    for (auto const& v : cmd.vertices) c = c + CCPoint(v.x, v.y) * (1.f / float(cmd.vertices.size()));
    return c;
}

}  // namespace

TEST_F(LimiterGraphTest, TheCurveFollowsTheInputBendsOverTheKneeAndStaysAtTheThreshold) {
    LimiterGraph* g = placed(-20.f, 10);
    struct Case {
        float x, y;
    };
    // With threshold T = -20 and K = 10 the values fit x - (x + 30)^2 / 40 inside the knee: at -20
    // that is -20 - 2.5 = -22.5, and at -10 it is -10 - 10 = -20, which joins the flat part
    // without a jump.
    for (Case c : {Case{-40.f, -40.f}, Case{-30.f, -30.f}, Case{-20.f, -22.5f}, Case{-10.f, -20.f}, Case{0.f, -20.f}})
        EXPECT_FLOAT_EQ(g->yForX(c.x), c.y) << c.x;
    // A hard knee: the input up to the threshold, then the threshold; no division by zero.
    set(g, -20.f, 0, -60.f);
    // The inputs half a decibel either side of the threshold show that the corner is sharp: -20.5
    // passes unchanged while -19.5 is already held at -20.
    for (Case c : {Case{-60.f, -60.f}, Case{-20.5f, -20.5f}, Case{-20.f, -20.f}, Case{-19.5f, -20.f}, Case{0.f, -20.f}})
        EXPECT_FLOAT_EQ(g->yForX(c.x), c.y) << c.x;
    step();
    const auto one = dots();
    ASSERT_EQ(one.size(), 1u) << "the knee is one point";
    EXPECT_NEAR(centre(one[0]).x, limiterNode(-20.f), 0.01f);
    EXPECT_NEAR(centre(one[0]).y, limiterNode(-20.f), 0.01f);
    // A knee of no width has no area between diagonal and curve, so no reduction strip may be left
    // over.
    EXPECT_TRUE(strips(DynamicsGraph::kKneeReduction).empty());
}

TEST_F(LimiterGraphTest, KneeDotsStayInTheKneeAndTheKneeStripsStopAtTheInputLevel) {
    // T -20, K 10: the knee runs from -30 to -10; input at -25 dB.
    placed(-20.f, 10, -25.f);
    step();
    const auto knee = dots();
    // The knee is 20 dB wide and a step is about 0.1 dB, so roughly 201 dots are due with both
    // ends counted. The range leaves room for rounding to add or lose one.
    ASSERT_GE(knee.size(), 200u);
    ASSERT_LE(knee.size(), 202u);
    for (auto const& d : knee) {
        const CCPoint c = centre(d);
        EXPECT_GE(c.x, limiterNode(-30.f) - 0.01f);
        EXPECT_LE(c.x, limiterNode(-10.f) + 0.01f);
        EXPECT_GE(c.y, limiterNode(-30.f) - 0.01f);
        EXPECT_LE(c.y, limiterNode(-10.f) + 0.01f);
    }
    // Each knee strip: its pairs from the knee start, the last one the first whose next step (about
    // 0.1 dB) passes the level; open at the level, as the knee top is not reached.
    const auto yellow = strips(DynamicsGraph::kKneeReduction);
    ASSERT_EQ(yellow.size(), 1u);
    const auto green = strips(DynamicsGraph::kSignal);
    ASSERT_EQ(green.size(), 2u);  // below the knee, in the knee
    for (Command const* strip : {&yellow[0], &green[1]}) {
        ASSERT_EQ(strip->vertices.size() % 2, 0u);
        EXPECT_NEAR(strip->vertices.front().x, limiterNode(-30.f), 1e-3f);
        // Vertices come in pairs, one for each edge of the strip, so the second to last is the
        // start of the final pair.
        const float lastX = strip->vertices[strip->vertices.size() - 2].x;
        EXPECT_LE(lastX, limiterNode(-25.f) + 1e-3f);
        // One step of 0.1 dB is 1 point at 10 points a dB; the extra 0.01 absorbs rounding. The
        // strip may therefore end up to one step short of the level, but not more.
        EXPECT_GT(lastX + 1.01f, limiterNode(-25.f));
    }
    EXPECT_NEAR(green[1].vertices[0].y, limiterNode(-60.f), 1e-3f) << "the signal strip stands on the floor";
    EXPECT_NEAR(yellow[0].vertices[0].y, limiterNode(-30.f), 1e-3f)
        << "the reduction strip from the diagonal";
    // Below the knee: the triangle under the diagonal up to the knee start.
    ASSERT_EQ(green[0].vertices.size(), 4u);
    // The strip has four vertices although the shape is a triangle. Its last one is the upper
    // right corner at (345, 345), the point of the diagonal at -30 dB.
    EXPECT_NEAR(green[0].vertices[3].x, limiterNode(-30.f), 1e-3f);
    EXPECT_NEAR(green[0].vertices[3].y, limiterNode(-30.f), 1e-3f);
    EXPECT_TRUE(strips(DynamicsGraph::kReduction).empty());
}

TEST_F(LimiterGraphTest, NoInputShadesNothingAndFullInputShadesSingleQuadsToTheRightEdge) {
    LimiterGraph* g = placed(-20.f, 10, -60.f);
    step();
    const auto none = strips(DynamicsGraph::kSignal);
    // At the bottom of the range the signal strip is still issued, but all its vertices fall on
    // the corner (45, 45), so it covers nothing. The test accepts that rather than asking for no
    // strip.
    ASSERT_EQ(none.size(), 1u);
    for (auto const& v : none[0].vertices) {
        EXPECT_NEAR(v.x, limiterNode(-60.f), 1e-3f);
        EXPECT_NEAR(v.y, limiterNode(-60.f), 1e-3f);
    }
    EXPECT_TRUE(strips(DynamicsGraph::kKneeReduction).empty());
    EXPECT_TRUE(strips(DynamicsGraph::kReduction).empty());

    set(g, -20.f, 10, 0.f);
    step();
    const auto green = strips(DynamicsGraph::kSignal);
    ASSERT_EQ(green.size(), 3u);  // below, in and above the knee
    const auto red = strips(DynamicsGraph::kReduction);
    ASSERT_EQ(red.size(), 1u);
    // Above the knee the output is constant, so one quad from -10 to 0 dB is enough for each
    // colour, with no stepping along the curve.
    for (Command const* quad : {&green[2], &red[0]}) {
        ASSERT_EQ(quad->vertices.size(), 4u);
        EXPECT_NEAR(quad->vertices[0].x, limiterNode(-10.f), 1e-3f);
        EXPECT_NEAR(quad->vertices[3].x, limiterNode(0.f), 1e-3f);
    }
    EXPECT_NEAR(red[0].vertices[3].y, limiterNode(0.f), 1e-3f) << "the reduction reaches the diagonal";
    // Together with the vertex above, this makes the red edge 20 dB high: an input of 0 dB is held
    // at the threshold of -20.
    EXPECT_NEAR(red[0].vertices[2].y, limiterNode(-20.f), 1e-3f);
    // Both knee strips are closed at the knee top.
    const auto yellow = strips(DynamicsGraph::kKneeReduction);
    ASSERT_EQ(yellow.size(), 1u);
    // The level has passed the knee here, so the strip ends exactly on its top at (-10, -20) and
    // meets the quad beside it without a gap. In the test before, the level stopped it earlier.
    EXPECT_NEAR(yellow[0].vertices.back().x, limiterNode(-10.f), 1e-3f);
    EXPECT_NEAR(yellow[0].vertices.back().y, limiterNode(-20.f), 1e-3f);
}

TEST_F(LimiterGraphTest, TheLinesAndDashesStopAtZeroDecibelsAndTheHandleShowsOnlyWhileTouchIsOn) {
    // With K = 6 the knee around 0 dB would reach +6 and the one around -60 would start at -66, so
    // both ends of the range are put under strain.
    for (float t : {-20.f, 0.f, -60.f}) {
        LimiterGraph* g = placed(t, 6, 0.f);
        step();
        const auto lines = commandsIn(renderer, fw::Primitive::Lines, kLimiterLightGrey);
        // Without a minimum count the loop below would pass on an empty list.
        ASSERT_GT(lines.size(), 20u) << t;
        for (auto const& cmd : lines)
            for (auto const& v : cmd.vertices) {
                EXPECT_LE(v.x, limiterNode(0.f) + 1e-3f) << t;
                EXPECT_LE(v.y, limiterNode(0.f) + 1e-3f) << t;
            }
        // Takes the graph out before the next threshold, so that a frame holds the lines of one
        // graph alone.
        g->removeFromParentAndCleanup(true);
    }

    LimiterGraph* g = placed(-20.f, 10);
    step();
    ASSERT_EQ(handles().size(), 1u);
    EXPECT_NEAR(centre(handles()[0]).x, limiterNode(-20.f), 0.01f);
    EXPECT_NEAR(centre(handles()[0]).y, limiterNode(-20.f), 0.01f);
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::TriangleFan, kYellowHandle).empty());
    g->thresholdTouched = true;
    step();
    EXPECT_EQ(commandsIn(renderer, fw::Primitive::TriangleFan, kYellowHandle).size(), 1u) << "picked: filled";
    // thresholdTouched is still true at this point, so the test shows that switching touch off
    // hides the filled handle as well as its ring.
    g->setTouchEnabled(false);
    step();
    EXPECT_TRUE(handles().empty());
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::TriangleFan, kYellowHandle).empty());
}

TEST_F(LimiterGraphTest, ADragAlongTheDiagonalWritesTheThresholdWithinTheRangeAndAFarTouchNothing) {
    LimiterGraph* g = placed(0.f, 0);
    g->bindVariablesToSV();
    ASSERT_EQ(g->controls.size(), 3u);
    auto sv = [](std::string const& name) { return R"("\\Preset\Mid Outputs Limiter\SV\)" + name; };
    receive({"subr " + sv("Threshold") + R"(\*" "-20.0 dB" "-20" "66" "-20")",
             "subr " + sv("SilkBend") + R"(\*" "10 dB" "10" "33" "10")",
             "subr " + sv("MaxInputLevel") + R"(\*" "75 %" "75" "75" "75")"});
    // The graph was placed with threshold 0 and knee 0, so these values can only have come through
    // the bindings.
    ASSERT_FLOAT_EQ(g->threshold, -20.f);
    ASSERT_EQ(g->silkBend, 10);
    EXPECT_FLOAT_EQ(g->maxInputLevel, 75.f);
    // Drops the lines sent while binding, so that each case below compares nothing but its own.
    sent();

    // sv opens a quote and leaves it open; this closes it after the \f suffix and then adds the
    // quoted value and the newline.
    auto setLine = [&](char const* value) { return "set " + sv("Threshold") + "\\f\" \"" + value + "\"\n"; };
    struct Case {
        CCPoint from, to;  // dB
        std::vector<std::string> sets;
    };
    // The new threshold is the mean of the finger's two coordinates, clamped to -60..0: (-40 - 44)
    // / 2 = -42, while (3 + 5) / 2 = 4 becomes 0. It follows the finger's place, not its travel:
    // the second case starts at a mean of -19.5, and adding the travel to -20 would give -42.5.
    const Case cases[] = {
        {CCPoint(-20.f, -20.f), CCPoint(-30.f, -10.f), {setLine("-20")}},
        {CCPoint(-21.f, -18.f), CCPoint(-40.f, -44.f), {setLine("-42")}},  // within 32 points
        {CCPoint(-20.f, -20.f), CCPoint(-70.f, -70.f), {setLine("-60")}},
        {CCPoint(-20.f, -20.f), CCPoint(3.f, 5.f), {setLine("0")}},
        {CCPoint(-20.f, -24.f), CCPoint(-30.f, -30.f), {}},  // 40 points away: claimed, nothing moves
    };
    for (Case const& k : cases) {
        down(limiterNode(k.from.x), limiterNode(k.from.y));
        move(limiterNode(k.to.x), limiterNode(k.to.y));
        up(limiterNode(k.to.x), limiterNode(k.to.y));
        const std::vector<std::string> lines = sent();
        EXPECT_EQ(lines, k.sets) << k.to.x << ", " << k.to.y;
        EXPECT_FALSE(g->thresholdTouched);
        EXPECT_FLOAT_EQ(g->threshold, -20.f) << "the curve waits for the unit's report";
        ctltest::Lines answers;
        // Turns a sent line into the unit's answer: "set" becomes "setr", and a length of size - 4
        // leaves out both those three letters and the closing newline.
        for (std::string const& line : lines) answers.push_back("setr" + line.substr(3, line.size() - 4));
        if (!answers.empty()) receive(answers);
        // Restores the start value, since an answer may have moved the threshold and the next case
        // expects the handle at -20.
        g->threshold = -20.f;
    }
}

namespace {
// Replaces nothing but the base step of initialisation, so the rest of LimiterGraph's own init
// stays under test.
class FailingLimiterGraph : public LimiterGraph {
public:
    using LimiterGraph::LimiterGraph;
    static FailingLimiterGraph* create() {
        return fw::ccCreate<FailingLimiterGraph>(fw::ccOwnInit{}, "High Outputs Limiter");
    }

protected:
    bool initBase() override { return false; }
};
}  // namespace

TEST_F(LimiterGraphTest, AFailedBaseInitFailsTheGraphSoTheLoaderGetsNone) {
    EXPECT_EQ(FailingLimiterGraph::create(), nullptr);
    // The control case: the same object name works with the real base init, so the null above
    // comes from the failing step and not from the name.
    LimiterGraph* g = LimiterGraph::create("High Outputs Limiter");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->objectName, "High Outputs Limiter");
}
