#include "graphs/GraphAxisPresets.h"

#include <cstring>
#include <vector>

#include "graphs/RZ4Graph.h"

namespace {

using Values = std::vector<float>;

struct Axis {
    bool log;
    float min, max;
    Values bold, grid, labels, minor;
};

struct Preset {
    char const* name;
    Axis x, y;
};

// The frequency graphs share one set of x labels.
const Values kFrequencyLabels{20, 40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000};
const Values kNone{};

// clang-format off
// The compressor and limiter share their transfer axes: input and output level in dB.
const Axis kLevelAxis{false, -60, 0, {-60}, {-40, -20, 0}, {-60, -50, -40, -30, -20, -10, 0},
                      {-50, -30, -10}};

// Looked up in this order; the first exact match wins. Each axis: log, min, max, then the bold,
// grid, label and minor values in the order they are appended.
const Preset kPresets[] = {
    {"GEQGraph",
     {true, 18, 22500, {18}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, kNone},
     {false, -12, 12, {-12, 0}, {-8, -4, 4, 8, 12}, {-12, -8, -4, 0, 4, 8, 12}, kNone}},
    // The analyser's last grid line sits on its right edge, past the last label.
    {"RTAGraph",
     {true, 18, 22000, {18}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 22000}, kFrequencyLabels, kNone},
     {false, -50, 10, {0}, {-50, -40, -30, -20, -10, 10}, {-50, -40, -30, -20, -10, 0, 10}, kNone}},
    {"CompressorGraph", kLevelAxis, kLevelAxis},
    {"LimiterGraph", kLevelAxis, kLevelAxis},
    {"PEQGraph",
     {true, 20, 22000, {20}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, kNone},
     {false, -20, 20, {-20, 0}, {-12, -6, 6, 12, 20}, {-20, -12, -6, 0, 6, 12, 20}, kNone}},
    {"CrossoverGraph",
     {true, 16, 20000, {16}, {20, 40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, kNone},
     {false, -60, 20, {-60, 0}, {-50, -40, -30, -20, -10, 10, 20},
      {-60, -50, -40, -30, -20, -10, 0, 10, 20}, kNone}},
    {"ZRNGraph",
     {true, 20, 20000, {20}, {40, 80, 200, 500, 1000, 2000, 5000, 10000, 20000}, kFrequencyLabels, kNone},
     {false, -20, 0, {-20, 0}, {-15, -10, -5}, {-20, -15, -10, -5, 0}, kNone}},
};
// clang-format on

void append(std::vector<float>& list, Values const& values) {
    list.insert(list.end(), values.begin(), values.end());
}

}  // namespace

void _ticksForGraphType(RZ4Graph* graph, char const* typeName) {
    if (!graph || !typeName) return;
    for (Preset const& preset : kPresets) {
        if (std::strcmp(preset.name, typeName) != 0) continue;
        Axis const& x = preset.x;
        Axis const& y = preset.y;
        graph->logX = x.log;
        graph->xMin = x.min;
        graph->xMax = x.max;
        append(graph->xBoldLines, x.bold);
        append(graph->xGridLines, x.grid);
        append(graph->xLabelValues, x.labels);
        append(graph->xMinorLines, x.minor);
        graph->logY = false;
        graph->yMin = y.min;
        graph->yMax = y.max;
        append(graph->yBoldLines, y.bold);
        append(graph->yGridLines, y.grid);
        append(graph->yLabelValues, y.labels);
        append(graph->yMinorLines, y.minor);
        return;
    }
}
