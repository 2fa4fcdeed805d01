// CrossoverGraph: the slope responses and band magnitude, which record shows which band by
// configuration, what a frame draws (samples, fills, the selected band last, handles), a record
// with a zero frequency, picking and dragging the handles, and a failed init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCRGBAProtocol.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "graphs/CrossoverGraph.h"
#include "graphs/GraphAxisPresets.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::CCPoint;
using graphtest::GraphStageTest;

namespace {

using Command = fw::RecordingRenderer::Command;

/// A graph whose crossover configuration the test sets.
class TestCrossover : public CrossoverGraph {
public:
    // The graph is built with configuration 5; a test can assign another before the first frame or
    // before bindVariablesToSV().
    static TestCrossover* create() { return fw::ccCreate<TestCrossover>(); }
    int configuration = 5;

protected:
    // Read from the public field, so configuration chooses the records that are drawn and bound
    // without any unit reporting it.
    int crossoverConfiguration() const override { return configuration; }
};

// Its initBase() reports failure, which has to travel up through CrossoverGraph's own init and
// make create() return null.
class FailingCrossover : public CrossoverGraph {
public:
    static FailingCrossover* create() { return fw::ccCreate<FailingCrossover>(); }

protected:
    bool initBase() override { return false; }
};

// Band colours indexed by record: green, yellow, red. curves(), fills() and band() recognise a
// band in the recorded commands by these alone, so they must match what the graph draws with.
const fw::ccColor4F kColours[3] = {{0.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 0.f, 1.f}, {1.f, 0.f, 0.f, 1.f}};

// Alpha is compared too, which keeps an opaque stroke (1.0) and a fill (0.6) of the same band
// apart.
bool sameColour(fw::ccColor4F a, fw::ccColor4F b) {
    return std::fabs(a.r - b.r) < 2e-3f && std::fabs(a.g - b.g) < 2e-3f && std::fabs(a.b - b.b) < 2e-3f &&
           std::fabs(a.a - b.a) < 2e-3f;
}

class CrossoverGraphTest : public GraphStageTest {
protected:
    void SetUp() override {
        GraphStageTest::SetUp();
        // Six small pictures, on and off for three bands, under the same names that picture()
        // builds.
        for (int b = 0; b < 3; ++b)
            for (char const* state : {"_On.png", "_Off.png"})
                image("Common/CrossoverBand" + std::to_string(b) + state, 8, 8);
    }
    /// 1000 x 400 at the origin: the plot runs from x 45 (16 Hz) to 970 (20 kHz), y 45 (-60 dB) to
    /// 370 (+20 dB). Three adjacent bands at 0 dB.
    TestCrossover* placed(int configuration = 5) {
        TestCrossover* g = TestCrossover::create();
        // Gives the graph its 16 to 20000 Hz and -60 to 20 dB axes. The preset appends to its
        // lists, so it is applied once per graph.
        _ticksForGraphType(g, "CrossoverGraph");
        g->setPreferredSize(fw::CCSize(1000.f, 400.f));
        g->setAnchorPoint(CCPoint(0.f, 0.f));
        g->setPosition(0.f, 0.f);
        g->configuration = configuration;
        // 15.9 and 20100 Hz lie just outside the 16 to 20000 Hz axis, which is how a filter that
        // is switched off is expressed here.
        setBand(g, 0, 15.9f, 200.f, 9, 9);
        setBand(g, 1, 200.f, 2000.f, 0, 0);
        // The gap from 2000 to 5000 Hz is about 119 points on the log axis, so band 2's high-pass
        // handle is well beyond the 32-point pick radius of band 1's low-pass handle.
        setBand(g, 2, 5000.f, 20100.f, 3, 3);
        scene->addChild(g);
        return g;
    }
    // Writes the record directly, without the unit. The gain is written on each call, so leaving
    // it out sets the band back to 0 dB.
    static void setBand(CrossoverGraph* g, int b, float hp, float lp, int hpType, int lpType, float gain = 0.f) {
        auto& r = g->bandCurves[size_t(b)];
        r.hpFrequency = hp;
        r.lpFrequency = lp;
        r.hpType = hpType;
        r.lpType = lpType;
        r.gain = gain;
    }
    /// The curves of the last frame (strokes in any band's colour), in drawing order.
    std::vector<Command> curves() {
        // A smoothed stroke starts with a transparent vertex at its outer edge followed by an
        // opaque one, and that pair is the signature looked for. It holds only at full opacity;
        // the fading test therefore does its own search.
        std::vector<Command> out;
        for (auto const& cmd : renderer.commands())
            if (cmd.type == fw::Primitive::Triangles && !cmd.state.texture && cmd.vertices.size() >= 12 &&
                cmd.vertices[0].color.a == 0.f && cmd.vertices[1].color.a == 1.f)
                out.push_back(cmd);
        return out;
    }
    /// The fills of the last frame in the band's colour at alpha 0.6.
    std::vector<Command> fills(int band) {
        // A stroke cannot be mistaken for a fill, because its first vertex has alpha 0 and not
        // 0.6.
        fw::ccColor4F c = kColours[band];
        c.a = 0.6f;
        std::vector<Command> out;
        for (auto const& cmd : renderer.commands())
            if ((cmd.type == fw::Primitive::TriangleFan || cmd.type == fw::Primitive::Triangles) &&
                !cmd.state.texture && !cmd.vertices.empty() && sameColour(cmd.vertices[0].color, c))
                out.push_back(cmd);
        return out;
    }
    // Looks at vertex 1 because vertex 0 is the transparent edge and would never match an opaque
    // band colour. Gives -1 for a curve in no band's colour.
    static int band(Command const& curve) {
        for (int b = 0; b < 3; ++b)
            if (sameColour(curve.vertices[1].color, kColours[b])) return b;
        return -1;
    }
    /// A touch at design points, kept until the test ends.
    fw::CCTouch* touchAt(float x, float y) {
        touches.push_back(std::make_unique<fw::CCTouch>());
        // Touch coordinates run down from the top of a 768-point stage, while design points run
        // up, so y 300 is passed as 468. The id is the count after adding, which makes it 1, 2, 3
        // and so on.
        touches.back()->setTouchInfo(int(touches.size()), x, 768.f - y);
        return touches.back().get();
    }
    // Held by pointer so that the touches already handed out stay at the same address when the
    // vector grows.
    std::vector<std::unique_ptr<fw::CCTouch>> touches;
    // Asks the shared cache by name, so the result can be compared by pointer with the texture of
    // a handle sprite.
    static fw::CCTexture2D* picture(int b, bool on) {
        const std::string name = "Common/CrossoverBand" + std::to_string(b) + (on ? "_On.png" : "_Off.png");
        return fw::CCTextureCache::sharedTextureCache()->addImage(name.c_str());
    }
};

}  // namespace

TEST_F(CrossoverGraphTest, SlopeResponsesBandMagnitudeAndWhichBandEachRecordShows) {
    struct Case {
        int type;
        float w, db;
    };
    // The expected values can be checked by hand. At w = 1, type 0 is 1/sqrt(2) and type 8 is 1/2.
    // At w = 2, type 7 is 1/sqrt(1 + 2^16), or -48.165 dB, and type 11 is 1/(1 + 2^8), or -48.1987
    // dB. Types -1 and 12 are outside the table and leave the signal at 0 dB.
    const Case cases[] = {{0, 1.f, -3.0103f}, {8, 1.f, -6.0206f}, {7, 2.f, -48.165f}, {3, 0.f, 0.f},
                          {-1, 3.f, 0.f},     {12, 3.f, 0.f},     {11, 2.f, -48.1987f}};
    // The response is a linear factor, so it is turned into decibels before the comparison.
    for (Case const& c : cases)
        EXPECT_NEAR(20.f * std::log10(CrossoverGraph::ComputeNormalizedResult(c.type, c.w)), c.db, 0.002f)
            << c.type << " at " << c.w;

    TestCrossover* g = placed();
    // With type 0, an active high-pass at 15.9 Hz would take about 3 dB off at 16 Hz. Reading 0 dB
    // there shows that a corner frequency beyond the axis end switches the filter off, and 20100
    // Hz does the same at the top.
    setBand(g, 0, 15.9f, 20100.f, 0, 0, 0.f);
    for (float f : {16.f, 1000.f, 20000.f}) EXPECT_NEAR(g->ComputeGainDB(f, 0), 0.f, 0.002f) << f;
    // At its corner the high-pass takes 3.0103 dB off, and with the -6 dB gain that makes -9.0103
    // dB. The low-pass is off and adds nothing.
    setBand(g, 0, 1000.f, 20100.f, 0, 0, -6.f);
    EXPECT_NEAR(g->ComputeGainDB(1000.f, 0), -9.0103f, 0.002f) << "gain times the high-pass";

    using P = std::array<char const*, 3>;
    // Rows are configurations and columns are records; null marks a record that shows no band. A
    // record's index is not its band number: record 2 is Band_2 in configuration 3 but Band_3 in
    // configuration 5.
    const P table[6] = {{"Band_1", nullptr, nullptr}, {"Band_1", nullptr, nullptr},   {"Band_1", nullptr, "MonoSub"},
                        {"Band_1", nullptr, "Band_2"}, {"Band_1", "Band_2", "MonoSub"}, {"Band_1", "Band_2", "Band_3"}};
    for (int config = 0; config < 6; ++config) {
        const P got = CrossoverGraph::recordPrefixes(config);
        // Null is replaced by "-" on both sides, since a std::string must not be built from a null
        // pointer.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(std::string(got[size_t(r)] ? got[size_t(r)] : "-"),
                      std::string(table[config][size_t(r)] ? table[config][size_t(r)] : "-"))
                << config << " record " << r;
    }
}

TEST_F(CrossoverGraphTest, AFrameSamplesEachBandFillsItAndDrawsTheSelectedOneLastWithItsOnHandles) {
    TestCrossover* g = placed();
    // The middle band is selected so that drawing it last gives 0, 2, 1, which differs from plain
    // record order.
    g->selectedBand = 1;
    step();
    // The plot runs from x 45 to 970.
    EXPECT_EQ(g->plotWidth, 925);
    const auto drawn = curves();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(band(drawn[0]), 0);
    EXPECT_EQ(band(drawn[1]), 2);
    EXPECT_EQ(band(drawn[2]), 1) << "the selected band last";
    // The selected band 2 wide, the others 1: three bands of triangles against two across.
    const float widths[3] = {1.f, 1.f, 2.f};
    // Indexed by drawing order and not by band: centres[0] is band 0, centres[1] is band 2 and
    // centres[2] is band 1.
    std::vector<std::vector<CCPoint>> centres;
    for (size_t k = 0; k < 3; ++k) {
        const fw::RenderVertex& left = drawn[k].vertices[0];
        // Each strip across the stroke takes six vertices. The far edge is the second vertex of
        // the last strip: index 7 (6 + 1) with two strips, 13 (12 + 1) with three.
        const fw::RenderVertex& right = drawn[k].vertices[7 + (widths[k] > 1.f ? 6 : 0)];
        EXPECT_NEAR(std::hypot(left.x - right.x, left.y - right.y), widths[k] + 1.f, 1e-3f)
            << "across its first point: the width and half a ramp each side";
        centres.push_back(graphtest::strokeCentre(drawn[k], widths[k]));
        for (CCPoint const& p : centres.back()) {
            EXPECT_GT(p.y, 45.f) << "no point at or below the bottom edge";
            const float x = p.x - 45.f;
            EXPECT_NEAR(x / 4.f, std::round(x / 4.f), 1e-3f) << "a sample every 4 points";
        }
    }
    // Band 0 is above the bottom edge from the left edge; band 2 at 0 dB up to the right edge.
    EXPECT_NEAR(centres[0].front().x, 45.f, 1e-3f);
    // The last sample is the greatest multiple of 4 within the 925-point width: 924, so x is 45 +
    // 924 = 969.
    EXPECT_NEAR(centres[1].back().x, 969.f, 1e-3f);
    // 0 dB lies 60 dB up an 80 dB range, so y is 45 + 243.75 = 288.75.
    EXPECT_NEAR(centres[1].back().y, 45.f + 325.f * 60.f / 80.f, 0.5f);
    for (int b = 0; b < 3; ++b) {
        const auto f = fills(b);
        ASSERT_EQ(f.size(), 1u) << b;
        float lowest = 1e9f;
        for (auto const& v : f[0].vertices) lowest = std::min(lowest, v.y);
        EXPECT_NEAR(lowest, 45.f, 1e-3f) << "closed on the bottom edge";
    }

    // Handles on the curve at the two frequencies: the selected band's "_On" at full scale above the
    // others' "_Off" at 0.8.
    for (int b = 0; b < 3; ++b) {
        const bool on = b == 1;
        for (fw::CCSprite* s : {g->handles[size_t(b)].hpHandle, g->handles[size_t(b)].lpHandle}) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->getTexture(), picture(b, on)) << b;
            EXPECT_FLOAT_EQ(s->getScale(), on ? 1.f : 0.8f) << b;
            EXPECT_EQ(s->getZOrder(), on ? 2 : 1) << b;
        }
    }
    const CCPoint lp1 = g->handles[1].lpHandle->getPosition();
    EXPECT_NEAR(lp1.x, g->graphToNodeX(2000.f), 1e-3f);
    EXPECT_NEAR(lp1.y, g->graphToNodeY(g->ComputeGainDB(2000.f, 1)), 0.01f);
    // The low-pass at its corner gives -3.010 dB. The high-pass at 200 Hz is a decade below and
    // takes 10 log10(1 + 0.1^2) = 0.043 dB more, about -3.053 in total.
    EXPECT_NEAR(g->ComputeGainDB(2000.f, 1), -3.05f, 0.02f) << "the low-pass's -3 dB and a little of the high-pass";
    // 15.9 Hz falls about 0.8 points left of the 16 Hz edge.
    EXPECT_LT(g->handles[0].hpHandle->getPosition().x, 45.f) << "an off high-pass sits left of the plot";
}

TEST_F(CrossoverGraphTest, TheYLabelsStandClearOfAnOffHighPassHandleRestingOnThePlotsLeftEdge) {
    // Band 0's high-pass is off: its handle rests at the plot's left edge at 0 dB, beside the "0".
    // Its ring reaches 16.5 points from its centre at full scale (the handle image, selected).
    constexpr float kRingRadius = 16.5f;
    TestCrossover* g = placed();
    // Selected, so the handle is drawn at scale 1 and not 0.8; this is the larger ring the labels
    // have to clear.
    g->selectedBand = 0;
    step();
    const CCPoint handle = g->handles[0].hpHandle->getPosition();
    // Stops the test if the handle is not level with the "0" label, because the clearance would
    // then prove little.
    ASSERT_NEAR(handle.y, g->graphToNodeY(0.f), 0.01f);
    int yLabels = 0;
    for (fw::CCNode* node : g->labelNodes) {
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(node);
        ASSERT_NE(label, nullptr);
        const fw::CCRect box = label->boundingBox();
        // A label anchored at its right edge belongs to the y axis; the others belong to the x
        // axis.
        if (label->getAnchorPoint().x == 1.f) {
            ++yLabels;
            // The label must end 2 points before the ring, 18.5 points left of the handle's
            // centre.
            EXPECT_LE(box.getMaxX(), handle.x - kRingRadius - 2.f) << label->getString();
        } else {
            EXPECT_NEAR(box.getMaxY(), 45.f - 8.f, 1e-3f) << label->getString() << ": the x labels keep their place";
        }
    }
    // One for each value from -60 to 20 in steps of 10. The count also guards against the anchor
    // test above matching nothing.
    EXPECT_EQ(yLabels, 9);
}

TEST_F(CrossoverGraphTest, ItsOpacityFadesItsOwnDrawingItsHandlesAndItsLabels) {
    TestCrossover* g = placed();
    g->selectedBand = 1;
    // 70 comes first and 255 second on the same graph, so the second pass also shows that full
    // opacity comes back.
    for (uint8_t opacity : {uint8_t(70), uint8_t(255)}) {
        SCOPED_TRACE(int(opacity));
        g->setOpacity(opacity);
        step();
        const float f = float(opacity) / 255.f;
        // The plot background first, then every fill and curve in its band colour.
        const auto& first = renderer.commands().front();
        EXPECT_NEAR(first.vertices[0].color.a, f, 1e-3f);
        // curves() wants an opaque second vertex and would find nothing at opacity 70, where that
        // vertex has alpha 70/255, about 0.275.
        std::vector<Command> faded;
        for (auto const& cmd : renderer.commands())
            if (cmd.type == fw::Primitive::Triangles && !cmd.state.texture && cmd.vertices.size() >= 12 &&
                cmd.vertices[0].color.a == 0.f && std::fabs(cmd.vertices[1].color.a - f) < 1e-3f)
                faded.push_back(cmd);
        EXPECT_EQ(faded.size(), 3u) << "each band's curve at the graph's opacity";
        for (int b = 0; b < 3; ++b) {
            fw::ccColor4F fill = kColours[b];
            // The fill's own 0.6 is multiplied by the graph's opacity: at 70 that is about 0.165.
            fill.a = 0.6f * f;
            int fills = 0;
            for (auto const& cmd : renderer.commands())
                if ((cmd.type == fw::Primitive::TriangleFan || cmd.type == fw::Primitive::Triangles) &&
                    !cmd.state.texture && !cmd.vertices.empty() && sameColour(cmd.vertices[0].color, fill))
                    ++fills;
            EXPECT_EQ(fills, 1) << b;
            EXPECT_EQ(g->handles[size_t(b)].lpHandle->getDisplayedOpacity(), opacity) << b;
        }
        ASSERT_FALSE(g->labelNodes.empty());
        for (fw::CCNode* label : g->labelNodes)
            EXPECT_EQ(dynamic_cast<fw::CCRGBAProtocol*>(label)->getDisplayedOpacity(), opacity);
    }
}

TEST_F(CrossoverGraphTest, RecordsDrawnFollowTheConfigurationAndACurveBelowThePlotHidesItsHandles) {
    struct Case {
        int configuration;
        std::vector<int> bands;
    };
    // The bands are the records whose prefix is not null in recordPrefixes(): configurations 2 and
    // 3 leave record 1 out, and configuration 1 keeps just record 0.
    const Case cases[] = {{1, {0}}, {3, {0, 2}}, {2, {0, 2}}, {5, {0, 1, 2}}};
    for (Case const& c : cases) {
        TestCrossover* g = placed(c.configuration);
        step();
        std::vector<int> drawn;
        for (auto const& curve : curves()) drawn.push_back(band(curve));
        // The selected band is drawn last, so the drawing order need not be the record order.
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.bands) << c.configuration;
        for (int b = 0; b < 3; ++b) {
            const bool shown = std::find(c.bands.begin(), c.bands.end(), b) != c.bands.end();
            // Hidden handles are parked at x -1000, so anything to the right of that counts as
            // shown.
            EXPECT_EQ(g->handles[size_t(b)].lpHandle->getPosition().x > -1000.f, shown)
                << c.configuration << " record " << b;
        }
        // Taken off the scene so that the next case's frame holds the commands of one graph.
        g->removeFromParentAndCleanup(true);
    }

    // A band far below the plot: no curve, no fill, its handles off the graph and unpickable.
    TestCrossover* g = placed(5);
    // Handles start out parked, so a frame with band 1 in view is needed first. Otherwise finding
    // them at -1000 later would not show that they were moved away.
    step();
    // At -100 dB even the top of the curve is 40 dB under the plot's floor.
    setBand(g, 1, 200.f, 2000.f, 0, 0, -100.f);
    step();
    EXPECT_TRUE(fills(1).empty());
    for (auto const& curve : curves()) EXPECT_NE(band(curve), 1);
    EXPECT_EQ(g->handles[1].hpHandle->getPosition(), CCPoint(-1000.f, -1000.f));
    EXPECT_EQ(g->handles[1].lpHandle->getPosition(), CCPoint(-1000.f, -1000.f));
}

TEST_F(CrossoverGraphTest, AZeroFrequencyLeavesOnlyItsOwnBandOutAndTheFrameStillFinishes) {
    TestCrossover* g = placed(5);
    step();
    // Proves that band 0's handle was on the graph before its frequency is set to zero.
    ASSERT_GT(g->handles[0].lpHandle->getPosition().x, 0.f);
    for (bool lowPass : {false, true}) {
        // First the high-pass frequency is zero with the low-pass at 200 Hz, then the low-pass is
        // zero with the high-pass off.
        setBand(g, 0, lowPass ? 15.9f : 0.f, lowPass ? 0.f : 200.f, 9, 9);
        step();
        std::vector<int> drawn;
        for (auto const& curve : curves()) drawn.push_back(band(curve));
        EXPECT_EQ(drawn, (std::vector<int>{1, 2})) << "the later bands are drawn, the selected one's missing";
        EXPECT_EQ(g->handles[0].hpHandle->getPosition(), CCPoint(-1000.f, -1000.f));
        EXPECT_EQ(g->handles[0].lpHandle->getPosition(), CCPoint(-1000.f, -1000.f));
        // The frame ended with the framework's blending and no smoothing for the nodes after it.
        EXPECT_FALSE(renderer.state().lineSmooth);
        EXPECT_FALSE(renderer.state().pointSmooth);
        EXPECT_TRUE(renderer.state().blend == fw::kCCBlendFuncDefault);
    }
}

TEST_F(CrossoverGraphTest, ThePickTakesTheFirstHandleInOrderWithinThirtyTwoPointsOnlyOnAnEnabledShownGraph) {
    TestCrossover* g = placed(5);
    step();
    auto at = [&](int b, bool lp) {
        return (lp ? g->handles[size_t(b)].lpHandle : g->handles[size_t(b)].hpHandle)->getPosition();
    };
    auto touch = [&](CCPoint p) {
        down(p.x, p.y);
        // Packs the pick into one number: band times 2, plus 0 for the high-pass or 1 for the
        // low-pass. With nothing picked both fields are -1, which gives -3. It is read while the
        // finger is still down.
        const int picked = g->pickedBand * 2 + g->pickedHandle;
        up(p.x, p.y);
        return picked;  // -3 when none
    };
    // Band 1's high-pass sits 12 points below band 0's low-pass: the earlier handle wins.
    EXPECT_EQ(touch(at(1, false)), 0 * 2 + 1);
    EXPECT_EQ(g->selectedBand, 0);
    // A distance of exactly 32 points still picks; 32.01 does not.
    EXPECT_EQ(touch(at(2, false) + CCPoint(0.f, 32.f)), 2 * 2 + 0);
    EXPECT_EQ(g->selectedBand, 2);
    EXPECT_EQ(touch(at(2, false) + CCPoint(0.f, 32.01f)), -3);
    EXPECT_EQ(g->selectedBand, 2) << "a miss changes nothing";
    // Called directly, because the return value tells whether the graph claims the touch.
    EXPECT_TRUE(g->ccTouchBegan(touchAt(500.f, 300.f), nullptr)) << "a miss is still claimed";
    g->ccTouchEnded(touchAt(500.f, 300.f), nullptr);

    g->setEnabled(false);
    // Aimed at a handle, so a refusal comes from the disabled state and not from a miss.
    EXPECT_FALSE(g->ccTouchBegan(touchAt(at(1, true).x, at(1, true).y), nullptr));
    // Enabled again so that being hidden is the one reason left for the next refusal.
    g->setEnabled(true);
    g->setVisible(false);
    EXPECT_FALSE(g->ccTouchBegan(touchAt(at(1, true).x, at(1, true).y), nullptr));
}

TEST_F(CrossoverGraphTest, ADragSendsThePickedFrequencyAtTheTouchUnclampedAndAnUnboundRecordNothing) {
    TestCrossover* g = placed(5);
    g->bindVariablesToSV();
    // Six variables for each of the three records that configuration 5 binds.
    ASSERT_EQ(g->controls.size(), 18u);
    // Gives the opening quote and the path but no closing quote; callers add the \* or \f suffix
    // and the quote.
    auto sv = [](std::string const& name) { return R"("\\Preset\Crossover\SV\)" + name; };
    // Names count from 1 and records from 0: Band_2 reports land in bandCurves[1], Band_3 reports
    // in bandCurves[2].
    receive({"subr " + sv("Band_2_LPFrequency") + R"(\*" "2000 Hz" "2000" "60" "2000")",
             "subr " + sv("Band_2_HPFrequency") + R"(\*" "200 Hz" "200" "30" "200")",
             "subr " + sv("Band_2_Gain") + R"(\*" "0.0 dB" "0" "50" "0")",
             "subr " + sv("Band_3_HPFrequency") + R"(\*" "5000 Hz" "5000" "80" "5000")"});
    ASSERT_FLOAT_EQ(g->bandCurves[1].lpFrequency, 2000.f);
    EXPECT_FLOAT_EQ(g->bandCurves[1].gain, 0.f) << "a reported 0 dB replaces the first 20 dB";
    step();
    // Collecting the subscription lines here keeps them out of sentValue(), which accepts exactly
    // one line.
    const ctltest::Lines lines = sent();
    auto subscribed = [&](std::string const& name) {
        return std::any_of(lines.begin(), lines.end(), [&](std::string const& l) { return l.find(name) != std::string::npos; });
    };
    EXPECT_TRUE(subscribed(R"(\Crossover\SV\Band_3_Polarity\f\)")) << "the polarity name keeps its own \\f";
    EXPECT_TRUE(subscribed(R"(\Crossover\SV\Band_1_HPType\)"));

    /// The value of the one set line sent for the state variable; NaN when there is none.
    auto sentValue = [&](std::string const& name) {
        const ctltest::Lines out = sent();
        if (out.size() != 1 || out[0].find("set " + sv(name) + "\\f\"") != 0) return std::nanf("");
        // The line ends in a quote and a newline. Searching back from size - 3 skips that closing
        // quote and finds the one that opens the value; strtof then stops at the closing one.
        const size_t open = out[0].rfind("\"", out[0].size() - 3);
        return std::strtof(out[0].c_str() + open + 1, nullptr);
    };
    const CCPoint lp = g->handles[1].lpHandle->getPosition();
    down(lp.x, lp.y);
    move(700.f, 10.f);  // the touch's height does not matter
    // x 700 is 655 points into the plot, about 2495 Hz on the log axis.
    EXPECT_NEAR(sentValue("Band_2_LPFrequency"), g->nodeToGraphX(700.f), 0.5f);
    up(700.f, 10.f);
    EXPECT_FLOAT_EQ(g->bandCurves[1].lpFrequency, 2000.f) << "the curve waits for the unit's report";
    receive({"setr " + sv("Band_2_LPFrequency") + R"(\f" "5000")"});

    const CCPoint hp = g->handles[2].hpHandle->getPosition();
    down(hp.x, hp.y);
    // 25 points left of the plot's edge, about 13.2 Hz. The value is sent as it is and not held at
    // 16 Hz.
    move(20.f, hp.y);  // left of the plot: below 16 Hz
    const float past = sentValue("Band_3_HPFrequency");
    EXPECT_LT(past, 16.f);
    EXPECT_NEAR(past, g->nodeToGraphX(20.f), 0.05f);
    up(20.f, hp.y);

    // Configuration 0 draws records 1 and 2 with their first values but binds only record 0.
    TestCrossover* unbound = placed(0);
    unbound->setPosition(0.f, 0.f);
    // Both graphs cover the same area, so the first must go before the touches are meant for the
    // second.
    g->removeFromParentAndCleanup(true);
    unbound->bindVariablesToSV();
    step();
    // Discards the subscription lines, so that the empty check at the end sees just what the drag
    // sends.
    sent();
    ASSERT_EQ(unbound->controls.size(), 6u);
    const CCPoint u = unbound->handles[2].lpHandle->getPosition();
    // The handle must be on the graph; a parked one could not be picked and the test would pass
    // for the wrong reason.
    ASSERT_GT(u.x, 0.f);
    down(u.x, u.y);
    // The pick works on an unbound record too. It is the write that is dropped, as record 2 has no
    // variable in configuration 0.
    EXPECT_EQ(unbound->pickedBand, 2);
    move(600.f, u.y);
    up(600.f, u.y);
    EXPECT_TRUE(sent().empty());
}

TEST_F(CrossoverGraphTest, AFailedBaseInitFailsTheGraph) {
    EXPECT_EQ(FailingCrossover::create(), nullptr);
    CrossoverGraph* g = CrossoverGraph::create();
    ASSERT_NE(g, nullptr);
    // The handles exist as soon as create() returns and stay parked until a frame places them.
    for (auto const& h : g->handles) {
        ASSERT_NE(h.hpHandle, nullptr);
        EXPECT_EQ(h.hpHandle->getPosition(), CCPoint(-1000.f, -1000.f));
    }
}
