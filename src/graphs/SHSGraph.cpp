/*
 * Turns each bar's decibel values into coloured triangle strips whenever the node is drawn. The
 * level and the peak are first scaled to fractions of the full height, then drawBar stacks vertex
 * pairs upward from the base line, adding one for each colour band the level enters. No geometry
 * is kept between frames: the tick only requests a redraw, and drawing reads the bar values
 * afresh, so a newly written value needs no further call. init has to run before the first draw,
 * because it looks up the shader that all instances share.
 */
#include "graphs/SHSGraph.h"

#include "framework/gl/ccGLState.h"
#include "framework/model/runtime/CCDirector.h"
#include "graphs/GraphShader.h"

namespace {

GraphShader s_shsShader;

constexpr float kPitch = 25.677419662475586f;  ///< 31 slots over 796 points
constexpr float kHalfBar = 10.270967f;         ///< 80 % of a slot
constexpr float kDesignHalfWidth = 384.f;      ///< the bars start this far left of the visible centre
constexpr float kBaseLine = 323.f;             ///< above the visible bottom
constexpr float kFullHeight = 327.f;
constexpr float kPeakHeight = 4.f;
constexpr float kSHSFloorDb = -80.f;
constexpr float kRangeDb = 90.f;

/// The band edges as fractions of the full height, and the colours at them.
constexpr float kEdge1 = 0.33f;
constexpr float kEdge2 = 0.66f;
// The edge heights are the edge fractions times kFullHeight (0.33 x 327 = 107.91 and 0.66 x 327 =
// 215.82), so these constants have to change together.
constexpr float kEdge1Height = 107.91f;
constexpr float kEdge2Height = 215.82f;
constexpr float kEdge1Span = 0.33f;  ///< the middle band's share of the height
constexpr float kEdge2Span = 0.34f;  ///< the top band's
constexpr fw::ccColor4B kSHSStops[4] = {
    {0, 255, 127, 255}, {85, 170, 255, 255}, {170, 85, 255, 255}, {255, 0, 127, 255}};
constexpr fw::ccColor4B kPeak{255, 255, 0, 128};

float clamp01(float v) {
    if (v < 0.f) return 0.f;
    if (v > 1.f) return 1.f;
    return v;
}

// Maps -80 dB to 0 and +10 dB to 1 and pins values beyond either end: -30 dB gives 50 / 90 =
// 0.556, and +20 dB gives 1.
float dbFraction(float db) {
    return clamp01((db - kSHSFloorDb) / kRangeDb);
}

fw::ccColor4B withAlpha(fw::ccColor4B colour, uint8_t alpha) {
    colour.a = alpha;
    return colour;
}

}  // namespace

bool SHSGraph::init() {
    for (Bar& bar : bars) bar = Bar{};
    s_shsShader.lookUp();
    return true;
}

void SHSGraph::onEnter() {
    CCNode::onEnter();
    scheduleUpdate();
}

void SHSGraph::onExit() {
    unscheduleUpdate();
    CCNode::onExit();
}

void SHSGraph::update(float) {
    setNeedsRedraw();
}

void SHSGraph::draw() {
    for (int i = 0; i < kBarCount; ++i) drawBar(i);
}

fw::ccColor4B SHSGraph::_parametricLinearColor(fw::ccColor4B const& a, fw::ccColor4B const& b, float t) {
    auto mix = [t](uint8_t from, uint8_t to) {
        // t has to lie within 0 to 1 for the result to fit a byte; drawBar clamps it before
        // calling.
        return uint8_t(int(float(from) + (float(to) - float(from)) * t));
    };
    return fw::ccColor4B{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), a.a};
}

void SHSGraph::drawBar(int index) {
    if (index < 0 || index >= kBarCount) return;
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    const fw::CCSize visible = director->getVisibleSize();
    const fw::CCPoint origin = director->getVisibleOrigin();
    // With a visible area 1024 points wide at origin 0, bar 0 is centred at 12.84 + 128 = 140.84
    // and spans 130.57 to 151.11.
    const float centre =
        (float(index) + 0.5f) * kPitch + (visible.width * 0.5f + origin.x - kDesignHalfWidth);
    const float left = centre - kHalfBar;
    const float right = centre + kHalfBar;
    const float base = origin.y + kBaseLine;
    const bool odd = index % 2 == 1;
    const float v = dbFraction(bars[size_t(index)].level);
    const float p = dbFraction(bars[size_t(index)].peak);

    s_shsShader.use();
    fw::ccGLEnableCullFace(false);

    // Eight entries hold the largest strip: the base pair and one pair for each of three bands.
    fw::CCPoint points[8];
    fw::ccColor4B colours[8];
    unsigned int count = 0;
    auto pair = [&](float height, fw::ccColor4B colour) {
        points[count] = fw::CCPoint(left, base + height);
        points[count + 1] = fw::CCPoint(right, base + height);
        colours[count] = colours[count + 1] = colour;
        count += 2;
    };
    // Odd bars shade each band up to the level; even bars take the band's top colour outright.
    pair(0.f, withAlpha(kSHSStops[0], 128));
    pair(v < kEdge1 ? kFullHeight * v : kEdge1Height,
         withAlpha(
             odd ? _parametricLinearColor(kSHSStops[0], kSHSStops[1], clamp01(v / kEdge1)) : kSHSStops[1],
             192));
    // An odd bar at -30 dB has v = 0.556, so the pair before this one stops at 107.91 and this one
    // sits at 181.7. Its t is 0.226 / 0.33 = 0.68, which gives the colour (143, 111, 255); the top
    // band is skipped and six vertices are drawn.
    if (v > kEdge1)
        pair(v < kEdge2 ? kFullHeight * v : kEdge2Height,
             withAlpha(
                 odd ? _parametricLinearColor(kSHSStops[1], kSHSStops[2], clamp01((v - kEdge1) / kEdge1Span))
                     : kSHSStops[2],
                 255));
    if (v > kEdge2)
        pair(kFullHeight * v, withAlpha(odd ? _parametricLinearColor(kSHSStops[2], kSHSStops[3],
                                                                     clamp01((v - kEdge2) / kEdge2Span))
                                            : kSHSStops[3],
                                        255));
    // At v = 0 both pairs lie on the base line and enclose no area.
    if (v > 0.f) fw::ccGLDrawTriangleStrip(points, colours, count);

    if (p > 0.f) {
        const float bottom = base + kFullHeight * p;
        const fw::CCPoint mark[4] = {fw::CCPoint(left, bottom), fw::CCPoint(right, bottom),
                                     fw::CCPoint(left, bottom + kPeakHeight),
                                     fw::CCPoint(right, bottom + kPeakHeight)};
        const fw::ccColor4B yellow[4] = {kPeak, kPeak, kPeak, kPeak};
        fw::ccGLDrawTriangleStrip(mark, yellow, 4);
    }
}
