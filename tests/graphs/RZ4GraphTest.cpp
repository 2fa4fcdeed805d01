// RZ4Graph: transforms, clamping, labels, layout margins, drawing and the create/init contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controls/table/Rect.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/GraphAxisPresets.h"
#include "tests/graphs/GraphTestSupport.h"

using fw::ccColor4F;
using fw::CCPoint;
using fw::CCSize;
using graphtest::GraphStageTest;
using graphtest::TestGraph;

namespace {

// 475 x 300 with the tablet margins: plot x 45..445 (width 400), y 45..270 (height 225).
const CCSize kRZ4Size(475.f, 300.f);

/// A graph on a log 20..20000 by linear -20..0 plot of kRZ4Size, with no lists.
void frequencyAxes(RZ4Graph& g) {
    // The ranges go in before the size because setPreferredSize is what builds the labels from
    // them; here the lists are empty, so sizing only fixes the plot rectangle.
    g.logX = true;
    g.xMin = 20.f;
    g.xMax = 20000.f;
    g.yMin = -20.f;
    g.yMax = 0.f;
    g.setPreferredSize(kRZ4Size);
}

}  // namespace

// ============================================================================================
// Transforms and clamping
// ============================================================================================

TEST(RZ4GraphTransforms, ALogAxisPutsTheGeometricMeanMidwayAndMapsBackWithinFloatError) {
    TestGraph g;
    frequencyAxes(g);
    // The geometric mean of the range is sqrt(20 * 20000) = 632.46, and halfway across the plot is
    // 45 + 400 / 2 = 245.
    EXPECT_NEAR(g.graphToNodeX(632.46f), 245.f, 0.01f);
    EXPECT_NEAR(g.graphToNodeX(20.f), 45.f, 1e-3f);
    EXPECT_NEAR(g.graphToNodeX(20000.f), 445.f, 1e-3f);
    // The tolerance scales with the value, since a small error in node position becomes a
    // proportional error once a log axis is mapped back: 12345 may be off by about 0.12, 20 by
    // only 0.0002.
    for (float v : {20.f, 31.5f, 632.46f, 1000.f, 12345.f, 20000.f}) {
        EXPECT_NEAR(g.nodeToGraphX(g.graphToNodeX(v)), v, v * 1e-5f) << v;
    }
    // a decade outside either end lands a third of the width outside the plot
    EXPECT_NEAR(g.graphToNodeX(2.f), 45.f - 400.f / 3.f, 0.01f);
    // The range 20 to 20000 is three decades over 400 points, so a decade takes 133.33: 200000
    // lands at 578.33 and 2 at -88.33. Neither may be pulled back to the plot edge, because
    // clamping is a separate call.
    EXPECT_NEAR(g.graphToNodeX(200000.f), 445.f + 400.f / 3.f, 0.01f);
    EXPECT_NEAR(g.nodeToGraphX(45.f - 400.f / 3.f), 2.f, 1e-3f);
}

TEST(RZ4GraphTransforms, LinearAxesMapProportionallyAndDoNotClamp) {
    TestGraph g;
    g.xMin = -60.f;
    g.xMax = 0.f;
    g.yMin = -20.f;
    g.yMax = 0.f;
    g.setPreferredSize(kRZ4Size);
    struct Case {
        float value, x, y;
    };
    // Each value is run through both axes, which have different scales: 400 / 60 = 6.67 points a
    // unit on x and 225 / 20 = 11.25 on y. So 10 lies 66.7 points right of the plot but 112.5
    // above it.
    const Case cases[] = {
        {-60.f, 45.f, 45.f - 225.f * 2.f},  // on the y axis -60 is two heights below the bottom
        {-30.f, 245.f, 45.f - 225.f / 2.f},
        {-10.f, 45.f + 400.f * 5.f / 6.f, 157.5f},
        {0.f, 445.f, 270.f},
        {10.f, 445.f + 400.f / 6.f, 270.f + 112.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(g.graphToNodeX(c.value), c.x, 1e-3f) << c.value;
        EXPECT_NEAR(g.graphToNodeY(c.value), c.y, 1e-3f) << c.value;
        EXPECT_NEAR(g.nodeToGraphX(c.x), c.value, 1e-4f) << c.value;
        EXPECT_NEAR(g.nodeToGraphY(c.y), c.value, 1e-4f) << c.value;
    }
    // The point overloads must treat the axes independently: -30 is midway on x (245) and -10 is
    // midway on y (45 + 112.5 = 157.5).
    const CCPoint node = g.graphToNode(CCPoint(-30.f, -10.f));
    EXPECT_NEAR(node.x, 245.f, 1e-3f);
    EXPECT_NEAR(node.y, 157.5f, 1e-3f);
    const CCPoint back = g.nodeToGraph(node);
    EXPECT_NEAR(back.x, -30.f, 1e-4f);
    EXPECT_NEAR(back.y, -10.f, 1e-4f);
}

TEST(RZ4GraphTransforms, ALogYAxisIsHonouredThoughNoPresetSetsIt) {
    TestGraph g;
    // Two decades share the 225 points of height, so 10 sits at 45 + 112.5 = 157.5, and 1000, one
    // decade past yMax, at 382.5, again unclamped.
    g.logY = true;
    g.yMin = 1.f;
    g.yMax = 100.f;
    g.setPreferredSize(kRZ4Size);
    EXPECT_NEAR(g.graphToNodeY(10.f), 157.5f, 1e-3f);
    EXPECT_NEAR(g.nodeToGraphY(157.5f), 10.f, 1e-4f);
    EXPECT_NEAR(g.graphToNodeY(1000.f), 270.f + 112.5f, 1e-3f);
}

TEST(RZ4GraphTransforms, ClampingKeepsValuesInsideTheRangesAndNodesInsideTheirPositions) {
    TestGraph g;
    frequencyAxes(g);
    struct Case {
        // `graph` is the expected result in both tables; in nodeCases it holds node coordinates.
        CCPoint in, graph;
    };
    const Case graphCases[] = {
        {{10.f, 30.f}, {20.f, 0.f}},
        {{30000.f, -40.f}, {20000.f, -20.f}},
        {{500.f, -5.f}, {500.f, -5.f}},
        {{20.f, -20.f}, {20.f, -20.f}},
    };
    for (const Case& c : graphCases) {
        const CCPoint out = g.clampGraph(c.in);
        // Exact equality is wanted here: clamping has to return either the input itself or the
        // range limit itself, with no detour through node space that would add rounding.
        EXPECT_EQ(out.x, c.graph.x) << c.in.x;
        EXPECT_EQ(out.y, c.graph.y) << c.in.y;
        EXPECT_EQ(g.clampGraphX(c.in.x), c.graph.x);
        EXPECT_EQ(g.clampGraphY(c.in.y), c.graph.y);
    }

    // node bounds: x 45..445, y 45..270
    const Case nodeCases[] = {
        {{10.f, 0.f}, {45.f, 45.f}},
        {{500.f, 300.f}, {445.f, 270.f}},
        {{100.f, 100.f}, {100.f, 100.f}},
    };
    for (const Case& c : nodeCases) {
        const CCPoint out = g.clampNode(c.in);
        // Node limits are derived from the size, margins and ranges rather than stored, so these
        // comparisons allow for float error.
        EXPECT_NEAR(out.x, c.graph.x, 1e-3f) << c.in.x;
        EXPECT_NEAR(out.y, c.graph.y, 1e-3f) << c.in.y;
        EXPECT_NEAR(g.clampNodeX(c.in.x), c.graph.x, 1e-3f);
        EXPECT_NEAR(g.clampNodeY(c.in.y), c.graph.y, 1e-3f);
    }
}

// ============================================================================================
// Labels and layout
// ============================================================================================

TEST(RZ4GraphLabels, TextsTruncateTowardZeroAndShowThousandsAsK) {
    struct Case {
        float value;
        const char* text;
    };
    // The thousands test has to see the untruncated value without rounding it up, so 999.9 stays
    // "999" and does not become "1k". 1500 loses its remainder to give "1k", and -0.5 must come
    // out as "0" with no minus sign.
    const Case cases[] = {
        {20.f, "20"},   {999.9f, "999"},  {1000.f, "1k"},    {1500.f, "1k"}, {20000.f, "20k"},
        {-12.f, "-12"}, {-1000.f, "-1k"}, {-999.9f, "-999"}, {0.f, "0"},     {-0.5f, "0"},
    };
    // Beyond the table, 1e12 is expected to saturate at 2147483647 before the thousands are split
    // off, which leaves 2147483k; dividing first would give 1000000000k.
    for (const Case& c : cases) EXPECT_EQ(RZ4Graph::_makeLabelString(c.value), c.text) << c.value;
    // no axis goes there, but a value past int's range must not be undefined behaviour
    EXPECT_EQ(RZ4Graph::_makeLabelString(1e12f), "2147483k");
}

TEST_F(GraphStageTest, AConstructedGraphHasUnitLinearAxesAndTabletMarginsUntilInitAndPreset) {
    // Layout 0 is a mobile layout, so finding the tablet margins below shows that the constructor
    // does not consult the loader; only init does.
    loader->layout = 0;
    TestGraph g("Zrn");
    EXPECT_EQ(g.objectName, "Zrn");
    EXPECT_FALSE(g.logX);
    EXPECT_FALSE(g.logY);
    EXPECT_EQ(std::vector<float>({g.xMin, g.xMax, g.yMin, g.yMax}), std::vector<float>({0.f, 1.f, 0.f, 1.f}));
    EXPECT_EQ(std::vector<float>(
                  {g.marginLeft, g.marginRight, g.marginTop, g.marginBottom, g.tickLength, g.labelGap}),
              std::vector<float>({45.f, 30.f, 30.f, 45.f, 5.f, 8.f}));
    EXPECT_EQ(g.getPreferredSize().width, 0.f);
}

TEST_F(GraphStageTest, InitSetsTheMarginsAndSizingMakesLabelsByTheLoadersLayout) {
    struct Case {
        int layout;
        float left, right, top, bottom, tick, gap, scale;
    };
    const Case cases[] = {
        {1, 45.f, 30.f, 30.f, 45.f, 5.f, 8.f, 1.f},
        {0, 30.f, 20.f, 20.f, 30.f, 4.f, 5.f, 0.666f},
        {2, 30.f, 20.f, 20.f, 30.f, 4.f, 5.f, 0.666f},  // anything but 1 is the mobile layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        // The layout has to be chosen before create, because init picks the margins during
        // creation.
        loader->layout = c.layout;
        TestGraph* g = TestGraph::create();
        ASSERT_NE(g, nullptr);
        // Comparing the six values as one vector makes a failure print the whole set at once.
        EXPECT_EQ(std::vector<float>({g->marginLeft, g->marginRight, g->marginTop, g->marginBottom,
                                      g->tickLength, g->labelGap}),
                  std::vector<float>({c.left, c.right, c.top, c.bottom, c.tick, c.gap}));

        // Lists and ranges must be complete before setPreferredSize: that call creates the labels
        // and works out their positions, so a later change would not show until the next sizing.
        g->yLabelValues = {-20.f, -10.f, 0.f};
        g->yMin = -20.f;
        g->yMax = 0.f;
        g->logX = true;
        g->xMin = 20.f;
        g->xMax = 20000.f;
        g->xLabelValues = {20.f, 1500.f, 20000.f};
        g->setPreferredSize(kRZ4Size);
        EXPECT_EQ(g->getContentSize().width, kRZ4Size.width);
        EXPECT_EQ(g->getPreferredSize().height, kRZ4Size.height);

        // The order matters to the loop below: the three y labels come first, then the three x
        // labels, each group in the order of its list.
        ASSERT_EQ(g->labelNodes.size(), 6u);
        const std::vector<std::string> texts{"-20", "-10", "0", "20", "1k", "20k"};
        for (size_t i = 0; i < 6; ++i) {
            auto* label = dynamic_cast<fw::CCLabelBMFont*>(g->labelNodes[i]);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), texts[i]);
            EXPECT_EQ(std::string(label->getFntFile()), "Fonts/HelNeueMedium15.fnt");
            EXPECT_EQ(label->getParent(), g);
            EXPECT_FLOAT_EQ(label->getScale(), c.scale);
            const bool yLabel = i < 3;
            const float value = yLabel ? g->yLabelValues[i] : g->xLabelValues[i - 3];
            // A y label is anchored at the middle of its right edge and an x label at the middle
            // of its top edge, so both grow away from the plot however long the text is.
            const CCPoint anchor = yLabel ? CCPoint(1.f, 0.5f) : CCPoint(0.5f, 1.f);
            // The gap is measured from the plot edge: on the tablet y labels end at x = 45 - 8 =
            // 37 and x labels start at y = 37, while on mobile both are 30 - 5 = 25.
            const CCPoint at = yLabel ? CCPoint(c.left - c.gap, g->graphToNodeY(value))
                                      : CCPoint(g->graphToNodeX(value), c.bottom - c.gap);
            EXPECT_TRUE(label->getAnchorPoint().equals(anchor)) << texts[i];
            EXPECT_TRUE(label->getPosition().equals(at)) << texts[i];
        }
    }
}

TEST_F(GraphStageTest, SizingAgainReplacesTheLabelsWithOneSetAtTheNewSize) {
    TestGraph* g = TestGraph::create();
    _ticksForGraphType(g, "ZRNGraph");
    g->setPreferredSize(kRZ4Size);
    ASSERT_EQ(g->labelNodes.size(), 15u);
    g->setPreferredSize(CCSize(875.f, 300.f));
    EXPECT_EQ(g->labelNodes.size(), 15u);
    // Counting children as well as labelNodes catches old labels that were dropped from the list
    // but left attached to the graph.
    EXPECT_EQ(g->getChildrenCount(), 15u);
    // The last entry is the last x label, and 875 wide less the right margin of 30 puts the plot's
    // right edge at 845.
    EXPECT_FLOAT_EQ(g->labelNodes.back()->getPositionX(), 845.f) << "20k at the new right edge";

    scene->addChild(g);
    g->removeAllChildren();  // labels a subclass took away are not touched again
    step();                  // and are freed by now
    // At this point any label pointers remembered from the previous sizing would dangle, so sizing
    // must not use them to remove the old set. It still has to build a full set of 15 new ones.
    g->setPreferredSize(kRZ4Size);
    EXPECT_EQ(g->getChildrenCount(), 15u);
}

// ============================================================================================
// Drawing
// ============================================================================================

namespace {

// Two opposite corners of a filled box, in drawing order rather than sorted: a y tick runs outward
// from the plot edge, so its x0 is 45 and its x1 is 40.
struct Box {
    float x0, y0, x1, y1;
    ccColor4F colour;
};

const ccColor4F kWhite{1.f, 1.f, 1.f, 1.f};
// The three line strengths differ in alpha, 1 for bold, 0.4 for grid and 0.2 for minor; bold lines
// are also 2 points thick against 1 for the others.
const ccColor4F kGrid{1.f, 1.f, 1.f, 0.4f};
const ccColor4F kMinor{1.f, 1.f, 1.f, 0.2f};
const ccColor4F kBackground{0.2f, 0.2f, 0.2f, 1.f};

/// The untextured commands of the frame.
std::vector<fw::RecordingRenderer::Command> shapes(fw::RecordingRenderer const& renderer) {
    std::vector<fw::RecordingRenderer::Command> out;
    for (const auto& cmd : renderer.commands())
        if (!cmd.state.texture) out.push_back(cmd);
    return out;
}

void expectBox(fw::RecordingRenderer::Command const& cmd, Box const& box, size_t index) {
    SCOPED_TRACE("command " + std::to_string(index));
    // An ASSERT in a helper leaves only the helper, so the caller's loop goes on to the next box;
    // the trace above names the command that failed.
    ASSERT_EQ(cmd.type, fw::Primitive::TriangleFan);
    ASSERT_EQ(cmd.vertices.size(), 4u);
    // In a four-vertex fan, vertices 0 and 2 are opposite corners, so together they pin down an
    // axis-aligned box.
    EXPECT_NEAR(cmd.vertices[0].x, box.x0, 1e-3f);
    EXPECT_NEAR(cmd.vertices[0].y, box.y0, 1e-3f);
    EXPECT_NEAR(cmd.vertices[2].x, box.x1, 1e-3f);
    EXPECT_NEAR(cmd.vertices[2].y, box.y1, 1e-3f);
    EXPECT_EQ(cmd.vertices[0].color, box.colour);
    EXPECT_EQ(cmd.state.blend, fw::kCCBlendFuncAlpha);
}

/// A graph on stage with its lower-left corner at the world origin, so node and world agree.
TestGraph* placed(fw::CCScene* scene) {
    // The graph is returned unsized on purpose: callers fill in the ranges and lists first, then
    // size it so that the labels match.
    TestGraph* g = TestGraph::create();
    g->setAnchorPoint(CCPoint(0.f, 0.f));
    g->setPosition(0.f, 0.f);
    scene->addChild(g);
    return g;
}

/// Draws the polylines it is given through the graph-line path, nothing else.
class LineProbe : public RZ4Graph {
public:
    LineProbe() : RZ4Graph("") {}
    static LineProbe* create() { return fw::ccCreate<LineProbe>(); }
    // This replaces RZ4Graph::draw without calling it, so no background or grid reaches the
    // renderer and the tests can count commands per polyline.
    void draw() override {
        for (auto const& line : lines) _drawPolyline(line.data(), line.size(), width, kWhite);
    }
    // Read afresh on every draw, so a test can swap the lines or the width between steps.
    std::vector<std::vector<CCPoint>> lines;
    float width = 2.f;
};

/// What the recorded triangles put in each pixel of a 200 x 200 area: the largest interpolated alpha
/// among the triangles covering the pixel's centre, as a plain rasteriser samples them.
struct Coverage {
    // One pixel stands for one point, and pixel (x, y) has its centre at (x + 0.5, y + 0.5).
    // Curves under test have to stay inside 0..200, since anything outside is cut off.
    static constexpr int kSide = 200;
    std::vector<float> alpha = std::vector<float>(kSide * kSide, 0.f);
    float at(int x, int y) const { return alpha[size_t(y * kSide + x)]; }

    // Only separate triangles are sampled; strips and fans are passed over, so a stroke sent as
    // either would show up as a gap.
    explicit Coverage(std::vector<fw::RecordingRenderer::Command> const& commands) {
        for (auto const& cmd : commands) {
            if (cmd.type != fw::Primitive::Triangles) continue;
            for (size_t t = 0; t + 2 < cmd.vertices.size(); t += 3) fill(&cmd.vertices[t]);
        }
    }
    void fill(fw::RenderVertex const* v) {
        // Twice the signed area. Dividing each edge product by it gives weights that are positive
        // inside the triangle whichever way it winds.
        const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        // A triangle with no area covers no pixel and would make the weights divide by zero.
        if (std::fabs(area) < 1e-9f) return;
        // Only the triangle's bounding box is visited, cut to the area so that the index into
        // alpha stays valid.
        const int x0 = std::max(0, int(std::floor(std::min({v[0].x, v[1].x, v[2].x}))));
        const int x1 = std::min(kSide - 1, int(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))));
        const int y0 = std::max(0, int(std::floor(std::min({v[0].y, v[1].y, v[2].y}))));
        const int y1 = std::min(kSide - 1, int(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                auto edge = [&](fw::RenderVertex const& a, fw::RenderVertex const& b) {
                    return ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                };
                // Each weight comes from the edge opposite its vertex, and the three add up to 1.
                // For (0,0), (2,0), (0,2) the area term is 4, and the pixel centre (0.5, 0.5) gets
                // weights 0.5, 0.25 and 0.25.
                const float w0 = edge(v[1], v[2]), w1 = edge(v[2], v[0]), w2 = edge(v[0], v[1]);
                if (w0 < 0.f || w1 < 0.f || w2 < 0.f) continue;
                const float a = w0 * v[0].color.a + w1 * v[1].color.a + w2 * v[2].color.a;
                float& here = alpha[size_t(y * kSide + x)];
                // The largest alpha is kept instead of a sum, so pixels on a shared edge or under
                // overlapping triangles at a bend are not counted twice.
                here = std::max(here, a);
            }
    }
    /// Rows of column x drawn at least half opaque, as [first, last]; {-1, -1} when none.
    std::pair<int, int> run(int x) const {
        // Only the outermost rows are kept, so [first, last] says how far the stroke reaches in
        // this column. The half-opaque limit leaves out the faint part of its faded edges.
        int first = -1, last = -1;
        for (int y = 0; y < kSide; ++y)
            if (at(x, y) >= 0.5f) {
                if (first < 0) first = y;
                last = y;
            }
        return {first, last};
    }
    // Summed alpha measures thickness with the faded edges included: a flat 2-point line at y =
    // 100 fills rows 99 and 100 fully and gives 2.
    float columnSum(int x) const {
        float sum = 0.f;
        for (int y = 0; y < kSide; ++y) sum += at(x, y);
        return sum;
    }
};

}  // namespace

TEST_F(GraphStageTest, DrawingFillsThePlotThenYLinesAndTicksThenXLinesAndTicksThenLabels) {
    TestGraph* g = placed(scene);
    g->xMin = 0.f;
    g->xMax = 100.f;
    g->yMin = 0.f;
    g->yMax = 10.f;
    g->yBoldLines = {0.f};
    g->yGridLines = {5.f};
    g->yMinorLines = {2.f};
    g->yLabelValues = {0.f, 10.f};
    g->xBoldLines = {0.f};
    g->xGridLines = {50.f};
    g->xMinorLines = {25.f};
    g->xLabelValues = {100.f};
    g->setPreferredSize(kRZ4Size);
    // drawn after the graph: it shows the blending the graph leaves behind
    scene->addChild(Rect::create(CCPoint(0.f, 0.f), CCPoint(1.f, 1.f), kWhite));
    step();

    // A unit is 400 / 100 = 4 points on x and 225 / 10 = 22.5 on y, so minor y 2 is centred at 45
    // + 45 = 90 and spans 89.5 to 90.5. Ticks follow the label values, not the lines: y 10 has a
    // tick but no line, and each tick reaches 5 points out from the plot.
    const Box expected[] = {
        {45.f, 45.f, 445.f, 270.f, kBackground}, {45.f, 44.f, 445.f, 46.f, kWhite},  // y bold 0
        {45.f, 157.f, 445.f, 158.f, kGrid},                                          // y grid 5
        {45.f, 89.5f, 445.f, 90.5f, kMinor},                                         // y minor 2
        {45.f, 44.f, 40.f, 46.f, kWhite},                                            // y tick 0
        {45.f, 269.f, 40.f, 271.f, kWhite},                                          // y tick 10
        {44.f, 45.f, 46.f, 270.f, kWhite},                                           // x bold 0
        {244.5f, 45.f, 245.5f, 270.f, kGrid},                                        // x grid 50
        {144.5f, 45.f, 145.5f, 270.f, kMinor},                                       // x minor 25
        {444.f, 45.f, 446.f, 40.f, kWhite},                                          // x tick 100
    };
    const auto drawn = shapes(renderer);
    const size_t count = sizeof expected / sizeof expected[0];
    // This has to stop the test on a mismatch, because the loop below indexes drawn by the
    // expected count.
    ASSERT_EQ(drawn.size(), count + 1) << "the graph's boxes and the probe after it";
    for (size_t i = 0; i < count; ++i) expectBox(drawn[i], expected[i], i);
    EXPECT_EQ(drawn.back().state.blend, fw::kCCBlendFuncDefault) << "drawFinished restores the default";

    // the three labels draw after every shape of the graph, before the probe
    const auto& all = renderer.commands();
    // The value all.size() means no text found yet; if it stays that way, the last check of this
    // test fails.
    size_t firstText = all.size(), lastShapeOfGraph = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].state.texture && firstText == all.size()) firstText = i;
        // The final command is left out because it belongs to the probe, not to the graph.
        if (!all[i].state.texture && i + 1 < all.size()) lastShapeOfGraph = i;
    }
    EXPECT_GT(firstText, lastShapeOfGraph);
    EXPECT_LT(firstText, all.size() - 1);
}

TEST_F(GraphStageTest, AGraphWithEmptyListsDrawsOnlyItsBackground) {
    TestGraph* g = placed(scene);
    g->setPreferredSize(kRZ4Size);
    step();
    // All commands are counted here, textured ones included, so this also shows that no labels
    // were made.
    ASSERT_EQ(renderer.commands().size(), 1u);
    expectBox(renderer.commands()[0], {45.f, 45.f, 445.f, 270.f, kBackground}, 0);
}

TEST_F(GraphStageTest, ACurveIsOneUnbrokenStrokeOfItsWidthAcrossTheCurveWhateverItsSlope) {
    struct Case {
        const char* name;
        std::vector<CCPoint> points;
    };
    // The slopes run from 0 to -10, and one line has its points from right to left. The last case
    // bends often over steps of 2 points, where joints are most likely to leave holes.
    const Case cases[] = {
        {"flat", {CCPoint(20.f, 100.f), CCPoint(80.f, 100.f)}},
        {"rising", {CCPoint(20.f, 40.f), CCPoint(80.f, 100.f)}},
        {"falling", {CCPoint(20.f, 100.f), CCPoint(80.f, 40.f)}},
        {"steeply falling", {CCPoint(20.f, 180.f), CCPoint(35.f, 30.f)}},
        {"drawn leftwards", {CCPoint(80.f, 30.f), CCPoint(20.f, 150.f)}},
        {"falling in short steps, then flat, then rising",
         {CCPoint(20.f, 170.f), CCPoint(22.f, 150.f), CCPoint(24.f, 110.f), CCPoint(26.f, 40.f),
          CCPoint(28.f, 30.f), CCPoint(30.f, 30.f), CCPoint(32.f, 30.f), CCPoint(34.f, 90.f),
          CCPoint(36.f, 95.f)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        LineProbe* probe = LineProbe::create();
        probe->setAnchorPoint(CCPoint(0.f, 0.f));
        probe->lines = {c.points};
        scene->addChild(probe);
        step();
        const auto drawn = shapes(renderer);
        ASSERT_EQ(drawn.size(), 1u) << "one command for the whole polyline";
        EXPECT_EQ(drawn[0].state.program, fw::kCCShader_PositionColor);
        const Coverage cover(drawn);

        // Every column between the ends has line pixels, and each column's run meets the next one.
        float lo = c.points.front().x, hi = lo;
        // The ends are found by minimum and maximum because the points may run right to left.
        for (CCPoint const& p : c.points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        std::pair<int, int> previous{-1, -1};
        for (int x = int(lo); x < int(hi); ++x) {
            const auto run = cover.run(x);
            ASSERT_GE(run.first, 0) << "a gap at column " << x;
            if (previous.first >= 0) {
                // Two runs meet when neither starts more than one row past the other's end: [10,
                // 20] and [21, 30] touch, [10, 20] and [22, 30] do not.
                EXPECT_TRUE(run.first <= previous.second + 1 && previous.first <= run.second + 1)
                    << "columns " << x - 1 << " and " << x << " do not meet";
            }
            previous = run;
        }

        // A straight line is as thick across the curve as it is wide: its columns hold width / cos.
        if (c.points.size() == 2) {
            // A vertical cut through a sloping line is longer than its width by 1 / cos = sqrt(1 +
            // slope^2). The steep case has slope -150 / 15 = -10, so its columns should hold about
            // 2 * sqrt(101) = 20.1.
            const float slope = (c.points[1].y - c.points[0].y) / (c.points[1].x - c.points[0].x);
            const float expected = 2.f * std::sqrt(1.f + slope * slope);
            // The first and last three columns are skipped because the stroke's ends cover them
            // only in part; the 10% allowance absorbs the pixel sampling.
            for (int x = int(lo) + 3; x < int(hi) - 3; ++x)
                EXPECT_NEAR(cover.columnSum(x), expected, 0.1f * expected) << "column " << x;
        }
        // The probe has to go before the next case, or its line would be drawn beside the new one
        // and the single-command check would fail.
        probe->removeFromParentAndCleanup(true);
    }
}

TEST_F(GraphStageTest, PointsOnAStraightStretchAddNoSegmentsButEveryBendIsKept) {
    LineProbe* probe = LineProbe::create();
    probe->setAnchorPoint(CCPoint(0.f, 0.f));
    scene->addChild(probe);
    // Flat from 10 to 50 in steps of 1, then a bend, then a straight slope in steps of 1.
    std::vector<CCPoint> line;
    // Together the two loops give 61 points, of which only the start, the bend at (50, 100) and
    // the end at (70, 140) may survive.
    for (int x = 10; x <= 50; ++x) line.emplace_back(float(x), 100.f);
    for (int x = 51; x <= 70; ++x) line.emplace_back(float(x), 100.f + 2.f * float(x - 50));
    probe->lines = {line};
    probe->width = 1.f;
    step();
    const auto drawn = shapes(renderer);
    ASSERT_EQ(drawn.size(), 1u);
    const auto centre = graphtest::strokeCentre(drawn[0], 1.f);
    ASSERT_EQ(centre.size(), 3u) << "two straight segments";
    const CCPoint want[] = {CCPoint(10.f, 100.f), CCPoint(50.f, 100.f), CCPoint(70.f, 140.f)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(centre[i].x, want[i].x, 1e-3f) << i;
        EXPECT_NEAR(centre[i].y, want[i].y, 1e-3f) << i;
    }
}

TEST_F(GraphStageTest, AStrokeFadesOutOverOnePointOnEachEdgeAndReachesNoFurther) {
    LineProbe* probe = LineProbe::create();
    probe->setAnchorPoint(CCPoint(0.f, 0.f));
    scene->addChild(probe);
    struct Case {
        float width, peak, reach;  // inner alpha, and how far from the centre the stroke goes
    };
    // The alpha falls from its peak to 0 over one point centred on the nominal edge, so width 2 is
    // solid to 0.5 and gone at 1.5. Below width 1 the stroke keeps the reach of a 1-point line and
    // gets fainter instead: width 0.5 peaks at 0.5.
    const Case cases[] = {{2.f, 1.f, 1.5f}, {1.f, 1.f, 1.f}, {3.f, 1.f, 2.f}, {0.5f, 0.5f, 1.f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        probe->width = c.width;
        probe->lines = {{CCPoint(10.f, 100.f), CCPoint(90.f, 100.f), CCPoint(100.f, 120.f)}};
        step();
        const auto drawn = shapes(renderer);
        ASSERT_EQ(drawn.size(), 1u);
        float top = -1e9f, bottom = 1e9f, peak = 0.f;
        for (auto const& v : drawn[0].vertices) {
            // Dropping everything right of 60 removes the bend at x = 90 and the sloping end,
            // whose corners are not level with the flat edges.
            if (v.x > 60.f) continue;  // the flat part only
            top = std::max(top, v.y), bottom = std::min(bottom, v.y), peak = std::max(peak, v.color.a);
            // A vertex at the full reach must have alpha 0; a visible one has to lie nearer to or
            // further from the centre than that.
            EXPECT_TRUE(v.color.a == 0.f || std::fabs(std::fabs(v.y - 100.f) - c.reach) > 0.01f)
                << "clear on the outer edge";
        }
        EXPECT_NEAR(top, 100.f + c.reach, 1e-4f);
        EXPECT_NEAR(bottom, 100.f - c.reach, 1e-4f);
        EXPECT_NEAR(peak, c.peak, 1e-4f);
    }
    // Nothing to draw: a single point, or all points the same.
    probe->lines = {{CCPoint(5.f, 5.f)}, {CCPoint(5.f, 5.f), CCPoint(5.f, 5.f)}};
    // Both lines reach _drawPolyline, which has to issue no command at all for them, not even an
    // empty one.
    step();
    EXPECT_TRUE(shapes(renderer).empty());
}

// ============================================================================================
// Creation, anchor and touch
// ============================================================================================

namespace {

class RefusingGraph : public RZ4Graph {
public:
    RefusingGraph() : RZ4Graph("") {}
    static RefusingGraph* create() { return fw::ccCreate<RefusingGraph>(); }
    // The base init still runs in full and only the result is turned into a failure, like a
    // subclass that gives up after its base has succeeded. create must then return null.
    bool init() override { return RZ4Graph::init() && false; }
};

}  // namespace

TEST_F(GraphStageTest, ASubclassWhoseInitFailsIsNotCreated) {
    EXPECT_EQ(RefusingGraph::create(), nullptr);
    TestGraph* made = TestGraph::create("StereoGEQ");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectName, "StereoGEQ");
}

TEST_F(GraphStageTest, TheAnchorPointCountsForThePositionAndTouchesArriveInNodeSpace) {
    TestGraph* g = TestGraph::create();
    // Position must refer to the anchor point; otherwise the centred graph below would have its
    // corner at (500, 400).
    EXPECT_FALSE(g->isIgnoreAnchorPointForPosition());
    g->setPreferredSize(kRZ4Size);
    g->setAnchorPoint(CCPoint(0.5f, 0.5f));
    g->setPosition(500.f, 400.f);
    scene->addChild(g);
    step();
    ASSERT_EQ(renderer.commands().size(), 1u);
    // lower-left corner at (500 - 237.5, 400 - 150)
    expectBox(renderer.commands()[0],
              {262.5f + 45.f, 250.f + 45.f, 262.5f + 445.f, 250.f + 270.f, kBackground}, 0);

    fw::CCTouch* finger = new fw::CCTouch();
    // View y 468 on a 768-high view is world y 300, so the touch is at (300, 300) in world
    // coordinates.
    finger->setTouchInfo(1, 300.f, 768.f - 300.f);  // view coordinates, y down
    // Node space starts at the graph's own corner, (262.5, 250), not at the plot: 300 - 262.5 =
    // 37.5 and 300 - 250 = 50, which is left of the plot's edge at 45.
    const CCPoint at = g->locationFromTouch(finger);
    // The test made the touch with new and so holds its reference, which it gives up once the
    // location has been read.
    finger->release();
    EXPECT_NEAR(at.x, 37.5f, 1e-3f);
    EXPECT_NEAR(at.y, 50.f, 1e-3f);
}
