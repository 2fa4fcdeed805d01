// SHSGraph: the bars and peak marks it draws from the director's visible area, their heights,
// colour bands and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphs/SHSGraph.h"
#include "tests/support/StageTest.h"

namespace {

using Command = fw::RecordingRenderer::Command;

// Width of one bar's slot. A bar's edges lie 0.4 of it, 10.270967, to either side of the slot's
// middle.
constexpr float kSHSPitch = 25.677419662475586f;

/// A window 1024 x 600 under the 1024 x 768 design with no border: the visible area is 1024 x 600
/// from (0, 84), so the base line lies at 84 + 323.
class SHSGraphTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // No border takes the larger scale, max(1024 / 1024, 600 / 768) = 1, so 168 points of the
        // design's height are cut off, 84 of them below. This comes before the scene and the graph
        // are made, so that both are built against this area.
        fw::CCEGLView::sharedOpenGLView()->setFrameSize(1024.f, 600.f);
        fw::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        scene = runScene();
        graph = new SHSGraph();
        EXPECT_TRUE(graph->init());
        graph->autorelease();
        scene->addChild(graph);
    }

    /// One bar's commands of the last frame: its strip (when drawn) and its mark (when drawn).
    struct Drawn {
        const Command* strip = nullptr;
        const Command* mark = nullptr;
    };
    /// The frame's commands by bar: a strip starts on the base line, a mark above it.
    std::vector<Drawn> frame() {
        step();
        std::vector<Drawn> out(SHSGraph::kBarCount);
        for (Command const& cmd : renderer.commands()) {
            if (cmd.type != fw::Primitive::TriangleStrip) continue;
            // Vertices are in world points, so the node's position comes off first. With the graph
            // moved by (40, -12), bar 0's centre at 180.84 would otherwise count as bar 2, and its
            // strip, 12 points off the base line, as a mark.
            const float centre = (cmd.vertices[0].x + cmd.vertices[1].x) / 2.f - graph->getPositionX();
            // A bar's centre lies half a slot in, so the quotient is about i + 0.5 and truncation
            // gives i, with room for rounding error on either side.
            const int bar = int((centre - 128.f) / kSHSPitch);
            if (bar < 0 || bar >= SHSGraph::kBarCount) continue;
            const bool onBase = std::fabs(cmd.vertices[0].y - graph->getPositionY() - kBase) < 1e-3f;
            (onBase ? out[bar].strip : out[bar].mark) = &cmd;
        }
        return out;
    }

    static constexpr float kBase = 84.f + 323.f;
    fw::CCScene* scene = nullptr;
    SHSGraph* graph = nullptr;
};

// Rounds to the nearest step: a float product of 127.99999 still reads as 128, where plain
// truncation would give 127.
int channel(float c) {
    return int(c * 255.f + 0.5f);
}

void expectColour(fw::RenderVertex const& v, int r, int g, int b, int a) {
    EXPECT_EQ(channel(v.color.r), r);
    EXPECT_EQ(channel(v.color.g), g);
    EXPECT_EQ(channel(v.color.b), b);
    EXPECT_EQ(channel(v.color.a), a);
}

}  // namespace

TEST_F(SHSGraphTest, AfterInitEveryBarStandsAtMinusThirtyInThreePairsWithItsMarkAbove) {
    const auto drawn = frame();
    for (int i = 0; i < SHSGraph::kBarCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(drawn[i].strip, nullptr);
        ASSERT_NE(drawn[i].mark, nullptr);
        const auto& strip = drawn[i].strip->vertices;
        ASSERT_EQ(strip.size(), 6u);
        // Slots of 25.68 points from 128 (the visible centre less 384), bars 80 % of a slot wide.
        const float centre = 128.f + (float(i) + 0.5f) * kSHSPitch;
        EXPECT_NEAR(strip[0].x, centre - 10.270967f, 1e-3f);
        EXPECT_NEAR(strip[1].x, centre + 10.270967f, 1e-3f);
        EXPECT_NEAR(strip[0].y, kBase, 1e-3f);
        // 107.91 is 0.33 of the full height of 327, where the lower colour band ends. The next
        // pair sits at the level itself: -30 is 50 dB above the floor of -80 in a range of 90,
        // which gives 181.67.
        EXPECT_NEAR(strip[2].y, kBase + 107.91f, 1e-3f);
        EXPECT_NEAR(strip[4].y, kBase + 327.f * 50.f / 90.f, 1e-3f);
        EXPECT_EQ(drawn[i].strip->state.blend, fw::kCCBlendFuncAlpha);
        EXPECT_FALSE(drawn[i].strip->state.cullFace);

        const auto& mark = drawn[i].mark->vertices;
        ASSERT_EQ(mark.size(), 4u);
        EXPECT_NEAR(mark[0].y, kBase + 181.666f, 1e-2f);
        EXPECT_NEAR(mark[2].y - mark[0].y, 4.f, 1e-3f);
        EXPECT_NEAR(mark[0].x, strip[0].x, 1e-3f);
        EXPECT_NEAR(mark[1].x, strip[1].x, 1e-3f);
        for (auto const& v : mark) expectColour(v, 255, 255, 0, 128);
    }
}

TEST_F(SHSGraphTest, TheLevelDecidesHowManyPairsAndThePeakWhetherAMarkIsDrawn) {
    struct Case {
        float level, peak;
        size_t vertices;  // 0: no strip
        float top;        // height of the top pair above the base line
        bool mark;
    };
    // The fraction (level + 80) / 90, held within 0 to 1, sets the strip: none at 0, two pairs
    // below 0.33, three below 0.66, four above. So -60 gives 0.222 and two pairs, 0 gives 0.889
    // and four, and 25 draws like 10. The mark follows the peak alone.
    const Case cases[] = {
        {-80.f, -80.f, 0, 0.f, false},
        {-100.f, -90.f, 0, 0.f, false},
        {-79.f, -79.f, 4, 327.f / 90.f, true},
        {-60.f, -80.f, 4, 327.f * 20.f / 90.f, false},
        {10.f, 10.f, 8, 327.f, true},
        {25.f, 0.f, 8, 327.f, true},
        {0.f, 0.f, 8, 327.f * 80.f / 90.f, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.level);
        graph->bars[4].level = c.level;
        graph->bars[4].peak = c.peak;
        const auto drawn = frame();
        if (c.vertices == 0) {
            EXPECT_EQ(drawn[4].strip, nullptr);
        } else {
            ASSERT_NE(drawn[4].strip, nullptr);
            const auto& strip = drawn[4].strip->vertices;
            ASSERT_EQ(strip.size(), c.vertices);
            EXPECT_NEAR(strip.back().y, kBase + c.top, 1e-3f);
            // Alpha goes with a pair's place counted from the base line, not with its height: the
            // top pair has 192 at -79 and at -60 alike.
            const int alphas[] = {128, 192, 255, 255};
            for (size_t k = 0; k < strip.size(); ++k)
                EXPECT_EQ(channel(strip[k].color.a), alphas[k / 2]) << k;
        }
        EXPECT_EQ(drawn[4].mark != nullptr, c.mark);
    }
}

TEST_F(SHSGraphTest, NeighboursAtTheSameLevelDifferOnlyInTheColourOfTheirTop) {
    // -40 is 40 / 90 = 0.444 of the height, between the band edges 0.33 and 0.66, so the top pair
    // lies inside a band. There the even bar takes stop 2 outright and the odd bar a blend.
    graph->bars[6].level = -40.f;
    graph->bars[7].level = -40.f;
    const auto drawn = frame();
    ASSERT_NE(drawn[6].strip, nullptr);
    ASSERT_NE(drawn[7].strip, nullptr);
    const auto& even = drawn[6].strip->vertices;
    const auto& odd = drawn[7].strip->vertices;
    ASSERT_EQ(even.size(), 6u);
    ASSERT_EQ(odd.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(odd[k].y, even[k].y, 1e-3f) << k;
    EXPECT_NEAR(even[4].y, kBase + 327.f * 40.f / 90.f, 1e-3f);

    expectColour(even[0], 0, 255, 127, 128);
    expectColour(odd[0], 0, 255, 127, 128);
    expectColour(even[2], 85, 170, 255, 192);
    expectColour(odd[2], 85, 170, 255, 192);  // the lower band is full: stop 1 outright
    expectColour(even[4], 170, 85, 255, 255);
    // Stop 1 towards stop 2 by (0.444 - 0.33) / 0.33 = 0.347, truncated.
    expectColour(odd[4], 114, 140, 255, 255);
    // Halfway from 0 to 85 is 42.5 and from 255 to 170 is 212.5; both are cut down, not rounded.
    // The alphas 9 and 1 play no part in these checks.
    EXPECT_EQ(SHSGraph::_parametricLinearColor({0, 255, 127, 9}, {85, 170, 255, 1}, 0.5f).r, 42);
    EXPECT_EQ(SHSGraph::_parametricLinearColor({0, 255, 127, 9}, {85, 170, 255, 1}, 0.5f).g, 212);
    EXPECT_EQ(SHSGraph::_parametricLinearColor({0, 255, 127, 9}, {85, 170, 255, 1}, 0.5f).b, 191);
}

TEST_F(SHSGraphTest, TheBarsComeFromTheVisibleAreaAndMoveOnlyWithTheNode) {
    const auto atOrigin = frame();
    // Copied out as floats because atOrigin holds pointers into the renderer's command list, which
    // the next frame() may change.
    const float x = atOrigin[0].strip->vertices[0].x;
    const float y = atOrigin[0].strip->vertices[0].y;
    graph->setPosition(40.f, -12.f);
    const auto moved = frame();
    ASSERT_NE(moved[0].strip, nullptr);
    EXPECT_NEAR(moved[0].strip->vertices[0].x, x + 40.f, 1e-3f);
    EXPECT_NEAR(moved[0].strip->vertices[0].y, y - 12.f, 1e-3f);
    EXPECT_NEAR(x, 128.f + 0.5f * kSHSPitch - 10.270967f, 1e-3f);
    EXPECT_NEAR(y, kBase, 1e-3f);
}
