// PEQGraph: its bindings, the measurement texts and their resampling, the filter family, when the
// curves are recomputed, what a frame draws, picking and what a drag writes to the unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "controls/binding/OV4GuiSVUnits.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "graphs/GraphAxisPresets.h"
#include "graphs/PEQGraph.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using fw::CCSize;
using graphtest::commandsIn;
using graphtest::GraphStageTest;

namespace {

const CCSize kPEQSize(1000.f, 372.f);

/// A graph whose scene PEQ types the test sets and whose reports it counts.
class TestPEQ : public PEQGraph {
public:
    using PEQGraph::PEQGraph;
    static TestPEQ* create(std::string const& object) {
        return fw::ccCreate<TestPEQ>(fw::ccOwnInit{}, object);
    }
    // One type for each output in the order high, mid, low. The three differ, so reading the wrong
    // entry gives the wrong filter family.
    std::array<int, 3> types{{1, 2, 3}};
    std::vector<std::string> reports;
    bool room = true;

protected:
    std::array<int, 3> outputPeqTypes() const override { return types; }
    bool roomView() const override { return room; }
    // Calls the base first, so the real reporting still runs and the list is just a record beside
    // it.
    void reportNoFamily(std::string const& text) override {
        PEQGraph::reportNoFamily(text);
        reports.push_back(text);
    }
};

// The quote opened here is left open on purpose: callers append a suffix such as \* or \f and
// close it themselves.
std::string sv(std::string const& object, std::string const& name) {
    return R"("\\Preset\)" + object + R"(\SV\)" + name;
}

/// A measurement text of the levels, each followed by a space but the last.
std::string text(std::vector<float> const& levels) {
    std::string out;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i) out += ' ';
        char buf[32];
        // Six significant digits keep a level near 46 within about 0.00005, far finer than the
        // tolerances of the resampling test.
        std::snprintf(buf, sizeof buf, "%.6g", double(levels[i]));
        out += buf;
    }
    return out;
}

class PEQGraphTest : public GraphStageTest {
protected:
    void SetUp() override {
        GraphStageTest::SetUp();
        // Both pictures of each band's handle are needed, the plain one and the one for the
        // selected band, and they are written before a test makes its graph.
        for (int b = 1; b <= 8; ++b) {
            image("Common/ButtonBG" + std::to_string(b) + ".png", 8, 8);
            image("Common/ButtonBG" + std::to_string(b) + "On.png", 8, 8);
        }
    }
    /// A graph of the object with the parametric-EQ axes, its lower-left corner at the world origin.
    TestPEQ* placed(std::string const& object = "RoomEQ") {
        TestPEQ* g = TestPEQ::create(object);
        _ticksForGraphType(g, "PEQGraph");
        g->setPreferredSize(kPEQSize);
        g->setAnchorPoint(CCPoint(0.f, 0.f));
        g->setPosition(0.f, 0.f);
        scene->addChild(g);
        // Discards the subscriptions sent on entering the scene, so later calls of sent() return
        // just what the test caused. A test of the bindings must therefore create its graph
        // without this helper.
        sent();
        return g;
    }
    std::vector<fw::RecordingRenderer::Command> humps() {
        std::vector<fw::RecordingRenderer::Command> out;
        // A hump is recognised by its size: 201 curve points with two vertices each make 402. If
        // the number of curve points changes, this filter finds nothing.
        for (auto const& cmd : renderer.commands())
            if (cmd.type == fw::Primitive::TriangleStrip && cmd.vertices.size() == 402) out.push_back(cmd);
        return out;
    }
    // Writes the calculator's row directly, as if the value had been reported, and sends nothing.
    // The index b counts from 0, while the unit's names start at Band_1. Curves follow at the next
    // frame.
    static void setBand(PEQGraph* g, int b, double f, double gain, double q = 1.0, int type = 0) {
        g->calculator.bandRows[b].frequency = f;
        g->calculator.bandRows[b].gain = gain;
        g->calculator.bandRows[b].q = q;
        g->calculator.bandRows[b].type = type;
    }
};

fw::ccColor4F colour(fw::ccColor3B c, float a) {
    return {float(c.r) / 255.f, float(c.g) / 255.f, float(c.b) / 255.f, a};
}

}  // namespace

// ============================================================================================
// Bindings and measurement texts
// ============================================================================================

TEST_F(PEQGraphTest, BindsFortyBandValuesAndBothMeasurementsAndABandMovesOnlyWhenTheUnitReportsIt) {
    // Made by hand rather than with placed(), which would throw away the very lines this test
    // reads.
    TestPEQ* g = TestPEQ::create("RoomEQ");
    scene->addChild(g);
    std::vector<std::string> lines = sent();
    // Eight bands with five values each, plus the response and the target, make 42. Further lines
    // are allowed.
    ASSERT_GE(lines.size(), 42u);
    EXPECT_EQ(lines[0], "sub " + sv("RoomEQ", "Band_1_Frequency") + "\\*\"\n");
    // Type is the fifth value of its band, so it sits at (band - 1) * 5 + 4: index 4 for band 1
    // and 39 for band 8.
    EXPECT_EQ(lines[4], "sub " + sv("RoomEQ", "Band_1_Type") + "\\*\"\n");
    EXPECT_EQ(lines[39], "sub " + sv("RoomEQ", "Band_8_Type") + "\\*\"\n");
    int response = 0, target = 0;
    for (std::string const& line : lines) {
        // Adds one for a line that contains the name. The exact form of these two subscriptions is
        // left open, unlike that of the band values.
        response += line.find(R"(RoomEQ\SV\Response)") != std::string::npos;
        target += line.find(R"(RoomEQ\SV\Target)") != std::string::npos;
    }
    EXPECT_GE(response, 1);
    EXPECT_GE(target, 1);
    EXPECT_EQ(g->calculator.bandCount, 8);
    EXPECT_EQ(g->calculator.bandRows[7].frequency, 20000.0);
    EXPECT_EQ(g->selectedBand, 0);

    receive({"subr " + sv("RoomEQ", "Band_3_Gain") + R"(\*" "-4.5 dB" "-4.5" "39" "-4.5")",
             "subr " + sv("RoomEQ", "Band_3_Type") + R"(\*" "Low Shelf" "1" "50" "1")"});
    EXPECT_DOUBLE_EQ(g->calculator.bandRows[2].gain, -4.5);
    // The row takes the number 1 from the report, not the text "Low Shelf" that comes with it.
    // Band_3 is row 2, counted from 0.
    EXPECT_EQ(g->calculator.bandRows[2].type, 1);
}

TEST_F(PEQGraphTest, TheLevelTableRisesFromZeroToFortyKilohertzAndTextsParseUpToTheFirstBadNumber) {
    std::vector<float> const& f = PEQGraph::levelFrequencies();
    // From index 95 on, a factor of ten takes 160 entries: 10 Hz at 95, 100 at 255, 1000 at 415
    // and 10000 at 575. Checking the entry before some of these seams as well catches a table
    // shifted by one.
    ASSERT_EQ(f.size(), 672u);
    EXPECT_FLOAT_EQ(f[0], 0.f);
    EXPECT_FLOAT_EQ(f[77], 7.7f);
    EXPECT_FLOAT_EQ(f[78], 7.9f);
    EXPECT_FLOAT_EQ(f[95], 10.f);
    EXPECT_FLOAT_EQ(f[254], 98.7f);
    EXPECT_FLOAT_EQ(f[255], 100.f);
    EXPECT_FLOAT_EQ(f[415], 1000.f);
    EXPECT_FLOAT_EQ(f[574], 9870.f);
    EXPECT_FLOAT_EQ(f[575], 10000.f);
    EXPECT_FLOAT_EQ(f[671], 40000.f);
    // The steps must be strictly positive, because two equal entries would leave an interval of no
    // width to interpolate across.
    for (size_t i = 1; i < f.size(); ++i) EXPECT_GT(f[i], f[i - 1]) << i;

    struct Case {
        char const* text;
        std::vector<float> levels;
    };
    // A number counts when a space or the end of the text follows it. Leading and repeated spaces
    // are skipped, a trailing space adds no level, and the numbers read before a bad one are kept.
    const Case cases[] = {
        {"1 2.5 -3", {1.f, 2.5f, -3.f}},
        {"  1   2", {1.f, 2.f}},
        {"1, 2 3", {}},     // the first number is followed by a comma
        {"1 2x 3", {1.f}},  // stops at the first number that does not count
        {"1 2 ", {1.f, 2.f}},
        {"abc", {}},
    };
    for (Case const& c : cases) EXPECT_EQ(PEQGraph::parseLevels(c.text, 672), c.levels) << c.text;
    // The second argument is a ceiling: the fourth number is left unread.
    EXPECT_EQ(PEQGraph::parseLevels("1 2 3 4", 3).size(), 3u);
}

TEST_F(PEQGraphTest, MeasurementsResampleLinearInLogFrequencyAcrossTheTablesSeams) {
    TestPEQ* g = placed();
    // Levels of 10 log10 f: linear in the graph's x, so every resampled point lands on the line,
    // also between entries of different spacing (98.7 | 100, 987 | 1000, 9870 | 10000).
    std::vector<float> const& f = PEQGraph::levelFrequencies();
    std::vector<float> levels(672);
    // Starts at 1 because the first frequency is 0, whose logarithm is minus infinity; that level
    // stays 0.
    for (size_t i = 1; i < 672; ++i) levels[i] = 10.f * std::log10(f[i]);
    g->responseStringSVChanged(text(levels));
    EXPECT_TRUE(g->hasResponse);
    for (int k = 0; k < PEQGraph::kPointCount; ++k) {
        // Goes from the point's place in the node back to its frequency, so the expected level is
        // worked out independently of the resampling.
        const float d = g->nodeToGraphX(g->pointX(k));
        // Points outside 20 Hz to 22 kHz are not held to the line.
        if (d < 20.f || d > 22000.f) continue;
        EXPECT_NEAR(g->curves[size_t(k)][PEQGraph::kMeasuredCurve], 10.f * std::log10(d), 2e-3f) << k;
    }

    // Fewer levels leave the rest at 0; a first number followed by a comma yields none at all.
    g->responseStringSVChanged("5 5 5");
    // Three levels cover just the lowest entries of the table, far below point 100, which
    // therefore reads one of the missing levels.
    EXPECT_FLOAT_EQ(g->curves[100][PEQGraph::kMeasuredCurve], 0.f);
    g->responseStringSVChanged("5, 5");
    for (auto const& p : g->curves) EXPECT_FLOAT_EQ(p[PEQGraph::kMeasuredCurve], 0.f);

    // An empty text hides the response; a new one shows it again.
    g->responseStringSVChanged("");
    EXPECT_FALSE(g->hasResponse);
    // Two levels are enough to bring the response back: the flag does not ask for a full set of
    // 672.
    g->responseStringSVChanged("1 2");
    EXPECT_TRUE(g->hasResponse);
}

TEST_F(PEQGraphTest, TargetShadesComeFromTheTwoNumbersAfterItsLevelsAndAreDrawnOnlyWithAResponse) {
    TestPEQ* g = placed();
    std::vector<float> levels(672, 30.f);  // beyond the axis: the drawn target is clamped
    // Exactly 672 numbers, so nothing is left over for the shades and both stay 0.
    g->targetStringSVChanged(text(levels));
    EXPECT_TRUE(g->hasTarget);
    EXPECT_EQ(g->shadeLow, 0.f);
    EXPECT_EQ(g->shadeHigh, 0.f);
    // Numbers 673 and 674 of the text are no longer levels: the first becomes the low shade
    // frequency and the second the high one.
    levels.push_back(40.f);
    levels.push_back(16000.f);
    g->targetStringSVChanged(text(levels));
    EXPECT_FLOAT_EQ(g->shadeLow, 40.f);
    EXPECT_FLOAT_EQ(g->shadeHigh, 16000.f);
    // The stored measurement keeps its 30 dB. The limit of 20 is applied to the result curve
    // during the frame, as the check after step() shows.
    EXPECT_FLOAT_EQ(g->targetCurves[100][PEQGraph::kMeasuredCurve], 30.f);

    const fw::ccColor4F shade{0.f, 0.f, 0.f, 0.5f};
    step();
    EXPECT_FLOAT_EQ(g->targetCurves[100][PEQGraph::kResultCurve], 20.f);
    // Looks through three kinds of primitive, so the test holds whichever of them the shades are
    // drawn with.
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::TriangleFan, shade).empty() &&
                commandsIn(renderer, fw::Primitive::TriangleStrip, shade).empty() &&
                commandsIn(renderer, fw::Primitive::Triangles, shade).empty())
        << "no response: no shades";
    // Every target point lies on the +20 edge, so each segment is skipped.
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::Triangles, {1.f, 1.f, 0.f, 1.f}).empty());
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::TriangleStrip, {1.f, 1.f, 0.f, 1.f}).empty());
    EXPECT_TRUE(commandsIn(renderer, fw::Primitive::TriangleFan, {1.f, 1.f, 0.f, 1.f}).empty());

    // The levels do not matter here; a text that is not empty is what marks the response as
    // present.
    g->responseStringSVChanged("0 0");
    step();
    size_t shades = 0;
    // Half alpha alone would also match the white room hump, so red and green must be zero too.
    for (auto const& cmd : renderer.commands())
        if (!cmd.state.texture && !cmd.vertices.empty() && cmd.vertices[0].color.a == 0.5f &&
            cmd.vertices[0].color.r == 0.f && cmd.vertices[0].color.g == 0.f)
            ++shades;
    // The two frequencies, 40 and 16000 Hz, give one shaded area each.
    EXPECT_EQ(shades, 2u);
}

// ============================================================================================
// Filter family and recomputation
// ============================================================================================

TEST_F(PEQGraphTest, TheFilterFamilyFollowsTheObjectAndTheOutputsPeqType) {
    struct Case {
        char const* object;
        std::array<int, 3> types;
        int current;
        int config;
    };
    // For an output the family is its type less one: type 3 gives 2, while type 0 gives -1 for
    // none. RoomEQ gets 1 whatever the types are, and StereoGEQ gets none. The current value 5 is
    // no real result, so a 5 coming back proves that type 7 left it alone.
    const Case cases[] = {
        {"RoomEQ", {0, 0, 0}, 0, 1},          {"High Outputs PEQ", {1, 0, 0}, 5, 0},
        {"Mid Outputs PEQ", {0, 2, 0}, 5, 1}, {"Mid Outputs PEQ", {0, 3, 0}, 5, 2},   // QL+
        {"Low Outputs PEQ", {3, 3, 3}, 5, 2}, {"Low Outputs PEQ", {1, 1, 0}, 5, -1},  // no such output
        {"Mid Outputs PEQ", {0, 7, 0}, 5, 5},  // unknown type: unchanged
        {"StereoGEQ", {1, 1, 1}, 0, -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(PEQGraph::configFor(c.object, c.current, c.types), c.config)
            << c.object << " " << c.types[1];
}

TEST_F(PEQGraphTest, WithoutAFilterFamilyBandsDrawFlatReportedOnceAndRecomputeOnceTheFamilyIsKnown) {
    TestPEQ* g = placed("Mid Outputs PEQ");
    // The mid output has no type while its neighbours have valid ones, so taking the wrong output
    // would find a family and fail the test.
    g->types = {1, 0, 1};
    setBand(g, 0, 1000.0, 6.0);
    step();
    step();
    // Two frames have been drawn, yet the missing family is reported once, not once a frame.
    ASSERT_EQ(g->reports.size(), 1u);
    EXPECT_NE(g->reports[0].find("Unknown PEQ config type while drawing PEQ graph"), std::string::npos);
    for (auto const& p : g->curves) EXPECT_EQ(p[0], 0.f);
    EXPECT_EQ(humps().size(), 1u) << "the band's flat hump, nothing else stopped";

    // Only the mid output's type changes. The band values stay as they were, so the recomputation
    // must come from the family alone.
    g->types = {1, 3, 1};
    const int before = g->recomputeCount;
    step();
    EXPECT_EQ(g->recomputeCount, before + 1);
    EXPECT_EQ(g->calculator.config, 2);
    float peak = -100.f;
    for (auto const& p : g->curves) peak = std::max(peak, p[0]);
    // The tolerance is wide because the curve is sampled at 201 points and none need fall exactly
    // on 1 kHz.
    EXPECT_NEAR(peak, 6.f, 0.3f);
}

TEST_F(PEQGraphTest, AnyBandValueOrFamilyChangeRecomputesAndNothingElseDoes) {
    TestPEQ* g = placed("Low Outputs PEQ");
    g->types = {1, 1, 1};
    for (int b = 0; b < 8; ++b) setBand(g, b, 1000.0 * (b + 1), 3.0);
    step();
    // The first frame computes the curves in any case, so the count is taken after it and the rest
    // of the test looks at differences.
    const int base = g->recomputeCount;
    step();
    EXPECT_EQ(g->recomputeCount, base) << "unchanged: drawn from the stored points";

    // Changes that cancel in a sum, one below a float sum's resolution, and the family alone.
    setBand(g, 2, 3001.0, 2.0);
    // The frequency rose from 3000 to 3001 and the gain fell from 3 to 2, so a check that compared
    // totals would see no change.
    step();
    EXPECT_EQ(g->recomputeCount, base + 1);
    for (int b = 0; b < 8; ++b) g->calculator.bandRows[b].frequency = 20000.0;
    step();
    // Eight bands at 20000 Hz add up to 160000, where neighbouring floats are about 0.016 apart. A
    // change of 0.01 is smaller than that gap and could vanish from a float total.
    g->calculator.bandRows[7].q += 0.01;
    step();
    // Two more than before: one for the eight frequencies and one for the q.
    EXPECT_EQ(g->recomputeCount, base + 3);
    g->types = {1, 1, 2};
    step();
    EXPECT_EQ(g->recomputeCount, base + 4);
    EXPECT_EQ(g->calculator.config, 1);

    // A measurement recomputes too; the result adds the response to the sum at each point.
    g->responseStringSVChanged(text(std::vector<float>(672, 2.f)));
    step();
    EXPECT_EQ(g->recomputeCount, base + 5);
    // A flat response of 2 dB is added to the sum at each point, and the result is held at the
    // axis top of 20.
    for (auto const& p : g->curves)
        EXPECT_NEAR(p[PEQGraph::kResultCurve], std::min(20.f, p[PEQGraph::kSumCurve] + 2.f), 1e-4f);
}

// ============================================================================================
// Drawing
// ============================================================================================

TEST_F(PEQGraphTest, AFrameDrawsEightHumpsSelectedLastHandlesAtTheirBandsAndTheLines) {
    TestPEQ* g = placed();
    // The bands lie an octave apart, from 40 to 5120 Hz, with gains of +6 and -6 dB in turn, so
    // both upward and downward humps are drawn.
    for (int b = 0; b < 8; ++b) setBand(g, b, 40.0 * std::pow(2.0, b), b % 2 ? -6.0 : 6.0, 2.0);
    g->selectedBand = 3;
    g->responseStringSVChanged(text(std::vector<float>(672, -3.f)));
    step();

    auto strips = humps();
    // The room hump first (white, half alpha), then bands 1-3, 5-8, then 4.
    ASSERT_EQ(strips.size(), 9u);
    EXPECT_NEAR(strips[0].vertices[0].color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(strips[0].vertices[0].color.r, 1.f, 1e-4f);
    // Band indices in drawing order. The selected band, index 3, comes last so that its hump
    // covers the others.
    const int order[] = {0, 1, 2, 4, 5, 6, 7, 3};
    for (int i = 0; i < 8; ++i) {
        fw::ccColor4F want = colour(PEQGraph::bandColours[size_t(order[i])], 0.5f);
        fw::ccColor4F got = strips[size_t(i + 1)].vertices[0].color;
        EXPECT_NEAR(got.r, want.r, 1e-3f) << i;
        EXPECT_NEAR(got.g, want.g, 1e-3f) << i;
        EXPECT_NEAR(got.a, 0.5f, 1e-3f) << i;
        EXPECT_EQ(strips[size_t(i + 1)].state.program, fw::kCCShader_Position_uColor);
    }
    // Each hump runs from the 0 dB line to its curve.
    const float zero = g->graphToNodeY(0.f);
    // The first vertex of a pair lies on the zero line. Strip 1 is used because strip 0 is the
    // room hump.
    EXPECT_NEAR(strips[1].vertices[0].y, zero, 1e-3f);

    for (int b = 0; b < 8; ++b) {
        fw::CCSprite* h = g->handles[size_t(b)];
        EXPECT_TRUE(h->isVisible());
        CCPoint at = g->getChannelPeakPoint(b);
        EXPECT_NEAR(h->getPosition().x, at.x, 1e-3f);
        EXPECT_NEAR(h->getPosition().y, at.y, 1e-3f);
        EXPECT_FLOAT_EQ(h->getScale(), b == 3 ? 0.8f : 0.6f);
        // The selected handle is larger and one step higher in z order, so it stays visible where
        // handles overlap.
        EXPECT_EQ(h->getZOrder(), b == 3 ? 2 : 1);
        const std::string file = "Common/ButtonBG" + std::to_string(b + 1) + (b == 3 ? "On" : "") + ".png";
        // The cache returns the texture it already holds for a path, so equal pointers mean that
        // the handle shows this very file.
        EXPECT_EQ(h->getTexture(), fw::CCTextureCache::sharedTextureCache()->addImage(file.c_str())) << file;
    }

    // Sum white and result green, 2 wide, each one joined stroke along its curve from end to end.
    const auto white = graphtest::strokesIn(renderer, {1.f, 1.f, 1.f, 1.f});
    const auto green = graphtest::strokesIn(renderer, colour(PEQGraph::bandColours[2], 1.f));
    ASSERT_EQ(white.size(), 2u) << "the room hump's outline and the sum";
    EXPECT_EQ(green.size(), 2u) << "band 3's outline and the result line";
    // Index 1 is the sum, since the outline of the room hump is drawn before it. The width must
    // match the drawn stroke, because strokeCentre uses it to find where a segment's vertices end.
    const auto sum = graphtest::strokeCentre(white[1], 2.f);
    ASSERT_GE(sum.size(), 2u);
    EXPECT_NEAR(sum.front().x, g->pointX(0), 1e-3f);
    EXPECT_NEAR(sum.back().x, g->pointX(200), 1e-3f);
    const float spacing = g->pointX(1) - g->pointX(0);
    for (CCPoint const& p : sum) {
        // The stroke may have fewer points than the curve, so each one is traced back to the
        // nearest curve index by its x. It must then lie on that point in both directions.
        const int i = int(std::lround((p.x - g->pointX(0)) / spacing));
        EXPECT_NEAR(p.x, g->pointX(i), 1e-3f) << "a curve point";
        EXPECT_NEAR(p.y, g->graphToNodeY(g->curves[size_t(i)][PEQGraph::kSumCurve]), 1e-3f) << i;
    }

    // The room hump shows only while switched on and on the room view.
    g->showRoom = false;
    step();
    // Eight strips remain, one for each band, so switching the room off leaves the bands alone.
    EXPECT_EQ(humps().size(), 8u);
    g->showRoom = true;
    g->room = false;
    step();
    EXPECT_EQ(humps().size(), 8u);
}

TEST_F(PEQGraphTest, AnUnselectedZeroDecibelBandDrawsNothingAndHidesItsHandle) {
    TestPEQ* g = placed();
    for (int b = 0; b < 8; ++b) setBand(g, b, 1000.0, 0.0);
    // The one band with a gain, to set against the flat ones: it is drawn although it is not
    // selected.
    setBand(g, 5, 2000.0, 4.0);
    g->selectedBand = 0;
    step();
    EXPECT_EQ(humps().size(), 2u) << "the selected band's flat hump and band 6";
    EXPECT_TRUE(g->handles[0]->isVisible());
    // A selected band keeps its handle even at 0 dB, resting on the zero line; otherwise there
    // would be nothing to drag it up from.
    EXPECT_NEAR(g->handles[0]->getPosition().y, g->graphToNodeY(0.f), 1e-3f);
    EXPECT_TRUE(g->handles[5]->isVisible());
    for (int b : {1, 2, 3, 4, 6, 7}) {
        EXPECT_FALSE(g->handles[size_t(b)]->isVisible()) << b;
        // Hidden handles are also parked at x -1000, well to the left of the plot.
        EXPECT_FLOAT_EQ(g->handles[size_t(b)]->getPosition().x, -1000.f);
    }
}

// ============================================================================================
// Touch
// ============================================================================================

TEST_F(PEQGraphTest, PickingTakesTheNearestShownHandleWithinThirtyTwoPoints) {
    TestPEQ* g = placed();
    // Bands other than 3 and 7 all lie on one spot at 1 kHz and 0 dB, which makes the choice
    // between equal candidates matter.
    for (int b = 0; b < 8; ++b) setBand(g, b, 1000.0, 0.0);
    setBand(g, 2, 100.0, 10.0);
    setBand(g, 6, 5000.0, -10.0);
    struct Case {
        CCPoint at;  // node point relative to a handle or absolute
        int selectedBefore;
        int picked;  // -1: no drag
        int selected;
    };
    // No frame has been drawn yet, so the handle points have to follow from the band values alone.
    const CCPoint h3 = g->getChannelPeakPoint(2);
    const CCPoint h7 = g->getChannelPeakPoint(6);
    const CCPoint h1 = g->getChannelPeakPoint(0);
    // The lowest count wins, and the first band wins among equals. In the last case the finger is
    // 31 points from band 7, which beats the selected band's 31.99, and that in turn beats the 32
    // of the other flat bands.
    const Case cases[] = {
        {CCPoint(h3.x + 5.f, h3.y), 0, 2, 2},
        {CCPoint(h7.x, h7.y - 20.f), 0, 6, 6},
        // Far from every shown handle: the first band at 0 dB counts 32 and wins.
        {CCPoint(h3.x + 100.f, h3.y - 100.f), 4, 0, 0},
        // The selected 0 dB band near the finger counts 31.99 and beats the other zero bands...
        {CCPoint(h1.x + 10.f, h1.y), 4, 4, 4},
        // ...but not a shown handle nearer than that.
        {CCPoint(h7.x + 31.f, h7.y), 4, 6, 6},
    };
    for (Case const& c : cases) {
        // Set before each touch, because the touch before it may have selected another band.
        g->selectedBand = c.selectedBefore;
        // Band 5 (index 4) sits at 1 kHz / 0 dB like band 1.
        down(c.at.x, c.at.y);
        EXPECT_EQ(g->dragBand, c.picked) << c.at.x << "," << c.at.y;
        EXPECT_EQ(g->selectedBand, c.selected);
        up(c.at.x, c.at.y);
        EXPECT_EQ(g->dragBand, -1);
    }
}

TEST_F(PEQGraphTest, ADragSendsFrequencyAndGainClampedAndTheHandleMovesOnlyOnTheUnitsReport) {
    TestPEQ* g = placed();
    // The start values arrive as reports, the same way in which the answers at the end of the drag
    // will move the band.
    receive({"subr " + sv("RoomEQ", "Band_2_Frequency") + R"(\*" "100 Hz" "100" "30" "100")",
             "subr " + sv("RoomEQ", "Band_2_Gain") + R"(\*" "5.0 dB" "5" "60" "5")"});
    sent();
    const CCPoint h = g->getChannelPeakPoint(1);
    down(h.x, h.y);
    ASSERT_EQ(g->dragBand, 1);
    // Converts the target of 1000 Hz and -6 dB to a node point, so the values sent back can be
    // compared with known numbers.
    const CCPoint to = g->graphToNode(CCPoint(1000.f, -6.f));
    move(to.x, to.y);
    const std::vector<std::string> lines = sent();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 tests whether the line starts with this text, which leaves the value
    // to be checked on its own.
    EXPECT_EQ(lines[0].rfind("set " + sv("RoomEQ", "Band_2_Frequency") + "\\f\" \"", 0), 0u) << lines[0];
    // The last space and quote mark the start of the value; adding 2 skips both, and stof stops at
    // the closing quote. The tolerance covers the way through node points and back.
    EXPECT_NEAR(std::stof(lines[0].substr(lines[0].rfind(" \"") + 2)), 1000.f, 1.f);
    EXPECT_EQ(lines[1].rfind("set " + sv("RoomEQ", "Band_2_Gain") + "\\f\" \"", 0), 0u) << lines[1];
    EXPECT_NEAR(std::stof(lines[1].substr(lines[1].rfind(" \"") + 2)), -6.f, 0.01f);
    step();
    // A frame has passed and the band is still at 100 Hz, so the drag itself changed nothing but
    // what was sent.
    EXPECT_DOUBLE_EQ(g->calculator.bandRows[1].frequency, 100.0);
    receive({"setr " + sv("RoomEQ", "Band_2_Frequency") + R"(\f" "1000")",
             "setr " + sv("RoomEQ", "Band_2_Gain") + R"(\f" "-6")"});
    step();
    // With both answers in, the handle stands under the finger.
    EXPECT_NEAR(g->handles[1]->getPosition().x, to.x, 0.01f);

    // Past the plot's corner: the axis ends, never below 20 Hz or beyond ±20 dB.
    move(-200.f, 900.f);
    // The finger has not been lifted, so this is still the same drag, now 200 points left of the
    // frame and far above its height of 372.
    const std::vector<std::string> edge = sent();
    ASSERT_EQ(edge.size(), 2u);
    // Compared as exact text, without a tolerance, since a clamped value is the limit itself and
    // not a converted point.
    EXPECT_EQ(edge[0], "set " + sv("RoomEQ", "Band_2_Frequency") + "\\f\" \"20\"\n");
    EXPECT_EQ(edge[1], "set " + sv("RoomEQ", "Band_2_Gain") + "\\f\" \"20\"\n");
    up(-200.f, 900.f);
}
