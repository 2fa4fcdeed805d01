// _ticksForGraphType: the seven axis presets, the names it ignores, and that it only appends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphs/GraphAxisPresets.h"
#include "tests/graphs/GraphTestSupport.h"

using graphtest::TestGraph;
using List = std::vector<float>;

namespace {

// What one axis should hold after a preset. The lists stand in the order bold, grid, labels,
// minor, and the table below fills them by position.
struct AxisCase {
    bool log;
    float min, max;
    List bold, grid, labels, minor;
};

// One graph type name with the state expected on both axes.
struct PresetCase {
    const char* name;
    AxisCase x, y;
};

// clang-format off
const List kFrequencyLabels{20, 40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000};
// Shared by both axes of the compressor and limiter graphs. It is the one entry with minor lines,
// which fall at the odd tens between the 20 dB grid lines.
const AxisCase kLevel{false, -60, 0, {-60}, {-40, -20, 0}, {-60, -50, -40, -30, -20, -10, 0},
                      {-50, -30, -10}};

// Lists are compared element by element, so the order of the values matters as well as the values.
// Similar rows differ in places: the RTA grid ends at 22000 where the others end at 20000, though
// its last label is still 20000.
const PresetCase kPresets[] = {
    {"GEQGraph",
     {true, 18, 22500, {18}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, {}},
     {false, -12, 12, {-12, 0}, {-8, -4, 4, 8, 12}, {-12, -8, -4, 0, 4, 8, 12}, {}}},
    {"RTAGraph",
     {true, 18, 22000, {18}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 22000}, kFrequencyLabels, {}},
     {false, -50, 10, {0}, {-50, -40, -30, -20, -10, 10}, {-50, -40, -30, -20, -10, 0, 10}, {}}},
    {"CompressorGraph", kLevel, kLevel},
    {"LimiterGraph", kLevel, kLevel},
    {"PEQGraph",
     {true, 20, 22000, {20}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, {}},
     {false, -20, 20, {-20, 0}, {-12, -6, 6, 12, 20}, {-20, -12, -6, 0, 6, 12, 20}, {}}},
    {"CrossoverGraph",
     {true, 16, 20000, {16}, {20, 40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, {}},
     {false, -60, 20, {-60, 0}, {-50, -40, -30, -20, -10, 10, 20},
      {-60, -50, -40, -30, -20, -10, 0, 10, 20}, {}}},
    {"ZRNGraph",
     {true, 20, 20000, {20}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, {}},
     {false, -20, 0, {-20, 0}, {-15, -10, -5}, {-20, -15, -10, -5, 0}, {}}},
};
// clang-format on

/// The lists repeated `times` times, as that many applications append them.
List repeated(List const& list, int times) {
    List out;
    // Two applications of {20, 40} give {20, 40, 20, 40}: nothing is merged, sorted or dropped.
    for (int i = 0; i < times; ++i) out.insert(out.end(), list.begin(), list.end());
    return out;
}

// Ranges are overwritten by a preset and lists grow, so only the lists are expected to depend on
// how often it was applied.
void expectPreset(TestGraph& g, PresetCase const& c, int times) {
    SCOPED_TRACE(std::string(c.name) + " applied " + std::to_string(times) + " time(s)");
    EXPECT_EQ(g.logX, c.x.log);
    EXPECT_EQ(g.xMin, c.x.min);
    EXPECT_EQ(g.xMax, c.x.max);
    EXPECT_EQ(g.xBoldLines, repeated(c.x.bold, times));
    EXPECT_EQ(g.xGridLines, repeated(c.x.grid, times));
    EXPECT_EQ(g.xLabelValues, repeated(c.x.labels, times));
    EXPECT_EQ(g.xMinorLines, repeated(c.x.minor, times));
    // Checked as a constant because no preset has a logarithmic y axis; the y entry's log flag is
    // not read.
    EXPECT_FALSE(g.logY);
    EXPECT_EQ(g.yMin, c.y.min);
    EXPECT_EQ(g.yMax, c.y.max);
    EXPECT_EQ(g.yBoldLines, repeated(c.y.bold, times));
    EXPECT_EQ(g.yGridLines, repeated(c.y.grid, times));
    EXPECT_EQ(g.yLabelValues, repeated(c.y.labels, times));
    EXPECT_EQ(g.yMinorLines, repeated(c.y.minor, times));
}

}  // namespace

TEST(GraphAxisPresets, EachGraphTypeGetsItsRangesAndListsInAppendOrder) {
    for (PresetCase const& c : kPresets) {
        // A fresh graph for each preset, since leftovers from the one before would stay in the
        // lists.
        TestGraph g;
        g.logY = true;  // a preset always turns the y axis linear
        _ticksForGraphType(&g, c.name);
        expectPreset(g, c, 1);
    }
}

TEST(GraphAxisPresets, ApplyingAPresetTwiceAppendsEveryListAgain) {
    for (PresetCase const& c : kPresets) {
        TestGraph g;
        _ticksForGraphType(&g, c.name);
        _ticksForGraphType(&g, c.name);
        expectPreset(g, c, 2);
    }
}

TEST(GraphAxisPresets, ANameThatIsNotExactlyAGraphTypeChangesNothing) {
    // Near misses: wrong case, a trailing space, a bare suffix and a name that is no graph type.
    // The match has to be exact.
    for (const char* name : {"geqgraph", "PEQGRAPH", "PEQGraph ", "Graph", "", "EquipmentChooser"}) {
        TestGraph g;
        // These values differ from what the presets write, so an overwritten range, a cleared list
        // or a y axis turned linear would show.
        g.logY = true;
        g.xMin = 5.f;
        g.yMax = 7.f;
        g.xGridLines = {1.f};
        _ticksForGraphType(&g, name);
        EXPECT_TRUE(g.logY) << name;
        EXPECT_FALSE(g.logX) << name;
        EXPECT_EQ(g.xMin, 5.f) << name;
        // The graph's own starting value, never set in this test.
        EXPECT_EQ(g.xMax, 1.f) << name;
        EXPECT_EQ(g.yMax, 7.f) << name;
        EXPECT_EQ(g.xGridLines, List{1.f}) << name;
        for (List const* list : {&g.xBoldLines, &g.xLabelValues, &g.xMinorLines, &g.yBoldLines, &g.yGridLines,
                                 &g.yLabelValues, &g.yMinorLines})
            EXPECT_TRUE(list->empty()) << name;
    }
    TestGraph g;
    // A null name and a null graph must both be accepted and do nothing.
    _ticksForGraphType(&g, nullptr);
    _ticksForGraphType(nullptr, "PEQGraph");
    EXPECT_TRUE(g.xLabelValues.empty());
}
