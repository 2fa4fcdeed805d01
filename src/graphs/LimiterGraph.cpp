/*
 * Draws a limiter's transfer curve, shaded up to the present input level, and turns a drag of the
 * handle into threshold writes. bindVariablesToSV ties the fields to the unit; draw reads those
 * fields afresh each time and takes the knee from yForX. A touch sets thresholdTouched, moves send
 * values through thresholdControl, and no touch method changes threshold itself.
 */
#include "graphs/LimiterGraph.h"

#include <algorithm>
#include <cmath>

#include "controls/binding/OV4GuiSVPercent.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"

LimiterGraph::LimiterGraph(std::string const& objectName) : DynamicsGraph(objectName) {}

LimiterGraph::~LimiterGraph() = default;

LimiterGraph* LimiterGraph::create(std::string const& objectName) {
    return fw::ccCreate<LimiterGraph>(fw::ccOwnInit{}, objectName);
}

void LimiterGraph::bindVariablesToSV() {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    auto path = [this](char const* sv) {
        Tarnhollow::NetPath p;
        p.setNode(ControlLayer::_deviceDefinition.address).setVD("Preset").addObject(objectName).setSV(sv);
        return p;
    };
    // controls owns the binding and thresholdControl borrows it for the drag. Each call appends
    // three more bindings, so a second call would bind every field twice.
    thresholdControl = OV4GuiSVUnits<float>::create(manager, path("Threshold"), &threshold, CT_SUBSCRIBE);
    controls.emplace_back(thresholdControl);
    controls.emplace_back(OV4GuiSVUnits<int>::create(manager, path("SilkBend"), &silkBend, CT_SUBSCRIBE));
    controls.emplace_back(
        OV4GuiSVPercent<float>::create(manager, path("MaxInputLevel"), &maxInputLevel, CT_SUBSCRIBE));
}

float LimiterGraph::yForX(float x) const {
    const float t = threshold;
    const float k = float(silkBend);
    const float a = t - k;
    // u runs from 0 at T - K to 1 at T + K, and the slope 1 - u falls from 1 to 0, so the bend
    // joins the diagonal and the flat line without a corner. With T = -20 and K = 6, x = -20 gives
    // u = 0.5 and -26 + 12 * 0.375 = -21.5; x near -14 approaches -20. K = 0 leaves the interval
    // empty, so the division by 2K is not reached.
    if (a < x && x < t + k) {
        const float u = (x - a) / (2.f * k);
        return a + 2.f * k * (u - u * u * 0.5f);
    }
    return x <= t ? x : t;
}

// ============================================================================================
// Drawing
// ============================================================================================

void LimiterGraph::draw() {
    RZ4Graph::draw();
    beginShapes();

    const float t = threshold;
    // The knee corners are cut to the plot: T = -3 with K = 6 gives a = -9 and b = 0 instead of 3.
    const float a = std::max(t - float(silkBend), kFloor);
    const float b = std::min(t + float(silkBend), 0.f);
    const float level = levelFromPercent(maxInputLevel);
    const float levelIn = std::min(level, 0.f);
    using fw::CCPoint;

    // The knee in 0.1 dB steps, held within its own corners.
    std::vector<CCPoint> knee;
    if (b >= a) stepDb(a, b, [&](float x) { knee.emplace_back(x, std::min(std::max(yForX(x), a), b)); });
    const size_t n = knee.size();
    const float s = n > 0 ? (b - a) / float(n) : 0.f;

    // A knee region: from `lower` at each step up to the knee, up to the level; closed at the knee
    // top once the level reaches it.
    std::vector<CCPoint> v;
    auto kneeRegion = [&](float upTo, auto lower) {
        v.clear();
        float x = a;
        for (size_t i = 0; i < n; ++i) {
            v.emplace_back(x, lower(x));
            v.push_back(knee[i]);
            x += s;
            if (x > upTo) break;
        }
        if (upTo >= b) {
            v.emplace_back(b, lower(b));
            v.emplace_back(b, t);
        }
    };
    if (levelIn > a && n > 0) {
        kneeRegion(levelIn, [](float x) { return x; });
        drawRegion(v, kKneeReduction);
    }
    const float m = std::min(a, level);
    drawRegion({CCPoint(kFloor, kFloor), CCPoint(kFloor, kFloor), CCPoint(m, kFloor), CCPoint(m, m)}, kSignal);
    if (level >= a && n > 0) {
        kneeRegion(level, [](float) { return kFloor; });
        drawRegion(v, kSignal);
    }
    // With b = -14, T = -20 and a level of -5, the signal area reaches up to -20 and the reduction
    // fills from there to the diagonal, -14 at the left edge and -5 at the right.
    if (levelIn > b) {
        drawRegion({CCPoint(b, kFloor), CCPoint(b, t), CCPoint(levelIn, kFloor), CCPoint(levelIn, t)}, kSignal);
        drawRegion({CCPoint(b, t), CCPoint(b, b), CCPoint(levelIn, t), CCPoint(levelIn, levelIn)}, kReduction);
    }

    // The knee, dotted. The dots are half a point across: smoothing shows nothing on them and
    // would cost a software rasteriser most of the frame.
    fw::ccGLEnableLineSmooth(false);
    for (CCPoint const& p : knee) drawCircle(0, 0.5f, 0.5f, p);
    fw::ccGLEnableLineSmooth(true);

    drawLine(0, 2.f, CCPoint(kFloor, kFloor), CCPoint(a, a));
    drawLine(0, 2.f, CCPoint(b, t), CCPoint(0.f, t));

    // Dashed: the diagonal from the knee start and the threshold up to the knee top, each up to 0 dB.
    if (a <= 0.f) {
        // Half a decibel drawn, half left out; a dash that would end past 0 dB is dropped whole.
        for (float x = a; x <= 0.f; x += 1.f) {
            const double x2 = double(x) + 0.5;
            if (x2 > 0.0) break;
            drawLine(0, 2.f, CCPoint(x, x), CCPoint(float(x2), float(x2)));
        }
    }
    if (b >= kFloor) {
        for (float x = kFloor; x <= b; x += 1.f) {
            const double x2 = double(x) + 0.5;
            if (x2 > 0.0) break;
            drawLine(0, 2.f, CCPoint(x, t), CCPoint(float(x2), t));
        }
    }

    if (isTouchEnabled()) drawControlPoint(3, 2.f, CCPoint(t, t), thresholdTouched);
    endShapes();
}

// ============================================================================================
// Touch
// ============================================================================================

bool LimiterGraph::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    if (!isTouchInside(touch)) return false;
    const fw::CCPoint handle = convertToGraphSpace(fw::CCPoint(threshold, threshold));
    // A miss still claims the touch, but leaves the flag false so later moves are ignored.
    thresholdTouched = locationFromTouch(touch).getDistance(handle) <= kPickDistance;
    return true;
}

void LimiterGraph::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) {
    if (!thresholdTouched) return;
    // The foot of the touch on the node-space diagonal, the decibel diagonal on a square plot.
    const fw::CCPoint p = locationFromTouch(touch);
    // Both branches give the mean of x and y: a touch at (80, 100) has d = 10 and lands at 90.
    const float d = std::fabs(p.y - p.x) / 2.f;
    const float along = p.y > p.x ? p.x + d : p.x - d;
    const float value = clampDb(convertToVisualSpace(fw::CCPoint(along, along)).x);
    if (thresholdControl) thresholdControl->setValue(value);
}

void LimiterGraph::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {
    thresholdTouched = false;
}
