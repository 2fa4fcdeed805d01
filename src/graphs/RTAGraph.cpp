#include "graphs/RTAGraph.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "controls/binding/OV4GuiControlT.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/GraphShader.h"

namespace {

GraphShader s_rtaShader;

constexpr float kRTAFloorDb = -50.f;  ///< the level at the plot's bottom, whatever the y range
constexpr float kSpanDb = 60.f;    ///< from the bottom to the top (+10 dB)
constexpr float kRTABarWidth = 0.4f;  ///< half the bar's width, as a fraction of the slot pitch
constexpr float kTickHalfHeight = 2.f;
constexpr float kPeakFall = 1.f / 3.f;  ///< dB a sinking peak loses each frame
constexpr float kFrame = 1.f / 30.f;
constexpr fw::ccColor4B kTickColour{255, 255, 255, 128};

/// The colour ramp: each stop's fraction of the plot height, its colour, and the span from the stop
/// before.
struct RampStop {
    float at;
    float span;
    fw::ccColor3B colour;
};
constexpr RampStop kRTAStops[4] = {{0.f, 0.f, {4, 0, 251}},
                                   {0.37f, 0.37f, {87, 0, 168}},
                                   {0.69f, 0.32f, {123, 0, 123}},
                                   {1.f, 0.31f, {251, 0, 4}}};

float clampUnit(float v) {
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

/// The fraction of the plot height a level reaches.
float levelFraction(float level) {
    return clampUnit((level - kRTAFloorDb) / kSpanDb);
}

/// a + (b - a) * t per component, truncated; opaque.
fw::ccColor4B between(fw::ccColor3B a, fw::ccColor3B b, float t) {
    auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(int(float(x) + (float(y) - float(x)) * t)); };
    return fw::ccColor4B{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

}  // namespace

RTAGraph::RTAGraph() : RZ4Graph("") {}

RTAGraph::~RTAGraph() = default;

RTAGraph* RTAGraph::create() {
    return fw::ccCreate<RTAGraph>();
}

bool RTAGraph::init() {
    if (!RZ4Graph::init()) return false;
    setTouchEnabled(false);
    bars.fill(Bar{});
    s_rtaShader.lookUp();
    return true;
}

// ============================================================================================
// Levels
// ============================================================================================

void RTAGraph::parseLevels(std::string const& text) {
    if (text.empty()) return;
    const char* start = text.c_str();
    const char* end = start + text.size();
    const char* at = start;
    for (int bar = 0; bar < kBarCount; ++bar) {
        bars[bar].level = float(std::strtod(at, nullptr));
        const char* space = at;
        while (space < end && *space != ' ') ++space;
        if (space >= end) return;
        at = space + 1;
        if (at >= end) return;
    }
}

void RTAGraph::advancePeaks() {
    for (Bar& bar : bars) {
        // Whole frames are counted and the timer derived from them, so the hold is exactly 15
        // frames whatever the rounding of a running sum of thirtieths.
        ++bar.peakFrames;
        bar.peakTimer = float(bar.peakFrames) * kFrame;
        if (bar.level >= bar.peak) {
            bar.peak = bar.level;
            bar.peakFrames = 0;
            bar.peakTimer = 0.f;
        } else if (bar.peakFrames > kPeakHoldFrames) {
            bar.peak -= kPeakFall;
        }
    }
}

// ============================================================================================
// Drawing
// ============================================================================================

void RTAGraph::draw() {
    if (levelSource) {
        try {
            levelText = levelSource->getValue();
        } catch (std::exception const&) {
            // No value yet (or the unit disabled it): this frame shows only the axis labels.
            return;
        }
    }
    parseLevels(levelText);
    advancePeaks();

    RZ4Graph::draw();
    for (int i = 0; i < kBarCount; ++i) drawBar(i);
    for (int i = 0; i < kBarCount; ++i) drawTick(i);
    drawFinished();
}

float RTAGraph::slotCentre(int bar) {
    const float x0 = graphToNodeX(xMin);
    const float pitch = (graphToNodeX(xMax) - x0) / float(kBarCount);
    return x0 + (float(bar) + 0.5f) * pitch;
}

float RTAGraph::halfWidth() {
    return kRTABarWidth * (graphToNodeX(xMax) - graphToNodeX(xMin)) / float(kBarCount);
}

void RTAGraph::drawBar(int bar) {
    const float v = levelFraction(bars[bar].level);
    if (!(v > 0.f)) return;
    const float bottom = graphToNodeY(yMin);
    const float height = graphToNodeY(yMax) - bottom;
    const float left = slotCentre(bar) - halfWidth();
    const float right = slotCentre(bar) + halfWidth();

    fw::CCPoint corners[8];
    fw::ccColor4B colours[8];
    unsigned count = 0;
    auto pair = [&](float y, fw::ccColor4B colour) {
        corners[count] = fw::CCPoint(left, y);
        colours[count++] = colour;
        corners[count] = fw::CCPoint(right, y);
        colours[count++] = colour;
    };
    pair(bottom, fw::ccColor4B{kRTAStops[0].colour.r, kRTAStops[0].colour.g, kRTAStops[0].colour.b, 255});
    for (int s = 1; s < 4; ++s) {
        const float from = kRTAStops[s - 1].at;
        if (s > 1 && !(v > from)) break;
        const float top = v < kRTAStops[s].at ? v : kRTAStops[s].at;
        const float t = clampUnit((v - from) / kRTAStops[s].span);
        pair(bottom + (s == 3 ? v : top) * height, between(kRTAStops[s - 1].colour, kRTAStops[s].colour, t));
    }
    s_rtaShader.use();
    fw::ccGLDrawTriangleStrip(corners, colours, count);
}

void RTAGraph::drawTick(int bar) {
    const float p = levelFraction(bars[bar].peak);
    if (!(p > 0.f)) return;
    const float bottom = graphToNodeY(yMin);
    const float y = bottom + p * (graphToNodeY(yMax) - bottom);
    const float left = slotCentre(bar) - halfWidth();
    const float right = slotCentre(bar) + halfWidth();
    const fw::CCPoint corners[4] = {fw::CCPoint(left, y - kTickHalfHeight), fw::CCPoint(right, y - kTickHalfHeight),
                                    fw::CCPoint(left, y + kTickHalfHeight), fw::CCPoint(right, y + kTickHalfHeight)};
    const fw::ccColor4B colours[4] = {kTickColour, kTickColour, kTickColour, kTickColour};
    s_rtaShader.use();
    fw::ccGLDrawTriangleStrip(corners, colours, 4);
}
