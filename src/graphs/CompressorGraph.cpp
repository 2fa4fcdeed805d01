/*
 * Computes and paints a soft-knee compressor curve and turns drags on its handles into new
 * settings. The bindings made by bindVariablesToSV fill the value fields, and drawing, handle
 * positions and hit testing all work from those fields. ccTouchBegan marks at most one handle,
 * ccTouchMoved sends a value through that handle's binding without assigning the field itself, and
 * ccTouchEnded clears the mark. Before binding, the curve shows the field defaults and drags write
 * nothing.
 */
#include "graphs/CompressorGraph.h"

#include <algorithm>
#include <cmath>

#include "controls/binding/OV4GuiSVPercent.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"

CompressorGraph::CompressorGraph() : DynamicsGraph("") {}

CompressorGraph::~CompressorGraph() = default;

CompressorGraph* CompressorGraph::create() {
    return fw::ccCreate<CompressorGraph>();
}

void CompressorGraph::bindVariablesToSV() {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    auto path = [](char const* sv) {
        Tarnhollow::NetPath p;
        p.setNode(ControlLayer::_deviceDefinition.address).setVD("Preset").addObject("Compressor").setSV(sv);
        return p;
    };
    // The list owns each binding; the returned pointer is borrowed and kept only for the three
    // values a drag can write. The binding is given the field's address, so the field must outlive
    // it.
    auto units = [&](char const* sv, float* field) {
        auto* control = OV4GuiSVUnits<float>::create(manager, path(sv), field, CT_SUBSCRIBE);
        controls.emplace_back(control);
        return control;
    };
    thresholdControl = units("Threshold", &threshold);
    ratioControl = units("Ratio", &ratio);
    gainControl = units("Gain", &gain);
    controls.emplace_back(OV4GuiSVUnits<int>::create(manager, path("SilkBend"), &silkBend, CT_SUBSCRIBE));
    controls.emplace_back(
        OV4GuiSVPercent<float>::create(manager, path("MaxInputLevel"), &maxInputLevel, CT_SUBSCRIBE));
}

// ============================================================================================
// Curve
// ============================================================================================

float CompressorGraph::yForX(float x) const {
    const float t = threshold;
    const float k = float(silkBend);
    const float a = t - k;
    float y;
    // With a hard knee (K = 0) these two tests cover every x, so the division by 2K below is not
    // reached.
    if (x <= a || x >= t + k) {
        y = x > a ? t + (x - t) / ratio : x;
    } else {
        const float u = (x - a) / (2.f * k);
        // u runs from 0 to 1 across the knee while the slope changes evenly from 1 to 1/R, so both
        // ends meet the straight parts without a corner. With T -20, K 5, R 4 and no gain, x = -20
        // gives u = 0.5 and y = -20.94; u = 1 gives -18.75, the same as the straight slope.
        y = a + 2.f * k * ((1.f / ratio - 1.f) * u * u * 0.5f + u);
    }
    return y + gain;
}

float CompressorGraph::xForY(float y) const {
    const float t = threshold;
    const float k = float(silkBend);
    const float yA = yForX(t - k);
    const float yB = yForX(t + k);
    if (yA < y && y < yB) {
        const float w = 2.f * k;
        const float q = (1.f / ratio - 1.f) / 2.f;
        const float d = y - gain - (t - k);
        // Undoing the bend means solving q*u*u + u = d/w. A ratio of 1 makes q zero, which the
        // root formula cannot divide by. With the figures used in yForX, y = -20.9375 gives d/w =
        // 0.40625, u = 0.5 and x = -20.
        const float u = q == 0.f ? d / w : (-1.f + std::sqrt(1.f + 4.f * q * d / w)) / (2.f * q);
        return t - k + w * u;
    }
    return y <= yA ? y - gain : t + ratio * (y - gain - t);
}

fw::CCPoint CompressorGraph::ratioPointForX(float x) const {
    const float y0 = yForX(x);
    if (y0 <= 0.f) return fw::CCPoint(0.f, std::max(y0, kFloor));
    // Whole-dB steps find the first level at or above 0 dB, then fine steps restart one dB
    // earlier; this relies on a curve that rises with x. With T -20, K 0, R 4 and G 20 the coarse
    // pass stops at -20, the fine one starts at -21, and the handle lands near -20.1.
    float n = kFloor;
    for (float c = kFloor; c <= 0.f; c += 1.f) {
        n = c;
        if (yForX(c) >= 0.f) break;
    }
    float f = std::max(n - 1.f, kFloor);
    for (float c = f; c <= 0.f; c += kStep) {
        f = c;
        if (yForX(c) >= 0.f) break;
    }
    return fw::CCPoint(std::max(f - kStep, kFloor), std::max(yForX(f), kFloor));
}

float CompressorGraph::firstAtTop() const {
    float last = kFloor;
    for (float x = kFloor; x <= 0.f; x += kStep) {
        last = x;
        if (yForX(x) >= 0.f) return x;
    }
    return last;
}

fw::CCPoint CompressorGraph::gainPoint() const {
    // Where the line y = x + G enters the plot: at the left edge or at the bottom edge.
    if (gain > 0.f) return fw::CCPoint(kFloor, clampDb(gain - 60.f));
    return fw::CCPoint(clampDb(-60.f - gain), kFloor);
}

fw::CCPoint CompressorGraph::thresholdPoint() const {
    // This is the corner of the unbent curve. With a soft knee the drawn curve passes below it, at
    // -20.94 instead of -20 for the figures used in yForX.
    return fw::CCPoint(threshold, clampDb(threshold + gain));
}

// ============================================================================================
// Drawing
// ============================================================================================

void CompressorGraph::draw() {
    RZ4Graph::draw();
    beginShapes();

    const float t = threshold;
    const float k = float(silkBend);
    const float g = gain;
    const float a = std::max(t - k, kFloor);
    const float b = std::min(t + k, 0.f);
    const float level = levelFromPercent(maxInputLevel);
    auto curve = [&](float x) { return clampDb(yForX(x)); };

    // The shaded regions, each from its start up to the input level, closed at its end once the
    // level reaches it.
    std::vector<fw::CCPoint> v;
    auto region = [&](float from, float to, bool close, float end, auto lower, auto upper,
                      fw::ccColor4B colour) {
        v.clear();
        stepDb(from, to, [&](float x) {
            v.emplace_back(x, lower(x));
            v.emplace_back(x, upper(x));
        });
        if (close) {
            v.emplace_back(end, lower(end));
            v.emplace_back(end, upper(end));
        }
        drawRegion(v, colour);
    };
    auto floor = [](float) { return kFloor; };
    auto unity = [&](float x) { return clampDb(x + g); };
    // With T -20, K 5 and a level of -22, the knee from -25 to -15 is filled up to -22 and left
    // open, the area from -60 to -25 is closed, and nothing is shaded above -15. A hard knee makes
    // a equal to b, which drops both knee regions.
    if (std::min(b, level) > a) region(a, std::min(b, level), level >= b, b, curve, unity, kKneeReduction);
    if (std::min(a, level) > kFloor) region(kFloor, std::min(a, level), level >= a, a, floor, curve, kSignal);
    if (std::min(b, level) > a) region(a, std::min(b, level), level >= b, b, floor, curve, kSignal);
    if (std::min(level, 0.f) > b) {
        region(b, std::min(level, 0.f), level >= 0.f, 0.f, floor, curve, kSignal);
        region(b, std::min(level, 0.f), level >= 0.f, 0.f, curve, unity, kReduction);
    }

    // The knee, dotted. The dots are half a point across: smoothing shows nothing on them and
    // would cost a software rasteriser most of the frame.
    fw::ccGLEnableLineSmooth(false);
    stepDb(a, b, [&](float x) { drawCircle(0, 0.5f, 0.5f, fw::CCPoint(x, curve(x))); });
    fw::ccGLEnableLineSmooth(true);

    // The curve below and above the knee, and what of it runs along the top edge.
    const fw::CCPoint p1(g >= 0.f ? kFloor : std::min(-60.f - g, 0.f), curve(kFloor));
    // If the gain lifts the curve past 0 dB before the knee, the line ends where it meets the top
    // edge. With T -10, K 0 and G 20 that is near x = -20; p4 then falls on the same spot, and p3
    // to p4 runs back along the top.
    const fw::CCPoint p2(yForX(a) <= 0.f ? a : firstAtTop(), curve(a));
    drawLine(0, 2.f, p1, p2);
    const fw::CCPoint p3 =
        yForX(b) >= kFloor ? fw::CCPoint(std::max(b, kFloor), curve(b)) : fw::CCPoint(0.f, kFloor);
    const float xR = yForX(0.f) <= 0.f ? 0.f : firstAtTop();
    const fw::CCPoint p4(clampDb(xR), curve(0.f));
    drawLine(0, 2.f, p3, p4);
    if (p4.x < 0.f) drawLine(0, 2.f, p4, fw::CCPoint(0.f, p4.y));

    // Dashed: the unity line shifted by the gain, and the compressed slope, each up to 0 dB.
    if (a <= 0.f) {
        for (float x = a; x <= 0.f; x += 1.f) {
            const double x2 = double(x) + 0.5;
            if (x2 + double(g) > 0.0) break;
            drawLine(0, 2.f, fw::CCPoint(x, clampDb(x + g)),
                     fw::CCPoint(float(x2), clampDb(float(x2 + double(g)))));
        }
    }
    if (b >= kFloor) {
        for (float x = kFloor; x <= b; x += 1.f) {
            const double x2 = double(x) + 0.5;
            // The compressed slope is carried on to the left of the threshold; where it would fall
            // below the plot, its dashes lie on the bottom edge.
            const float y1 = std::max(t + g + (x - t) / ratio, kFloor);
            const double y2 =
                std::max(double(t) + double(g) + (x2 - double(t)) / double(ratio), double(kFloor));
            if (x2 > 0.0 || y1 > 0.f || y2 > 0.0) break;
            drawLine(0, 2.f, fw::CCPoint(x, y1), fw::CCPoint(float(x2), float(y2)));
        }
    }

    drawControlPoints();
    endShapes();
}

void CompressorGraph::drawControlPoints() {
    if (!isTouchEnabled()) return;
    drawControlPoint(6, 2.f, gainPoint(), gainTouched);
    drawControlPoint(5, 2.f, ratioPointForX(0.f), ratioTouched);
    drawControlPoint(3, 2.f, thresholdPoint(), thresholdTouched);
}

// ============================================================================================
// Touch
// ============================================================================================

bool CompressorGraph::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    if (!isTouchInside(touch)) return false;
    const fw::CCPoint p = locationFromTouch(touch);
    const float distances[3] = {p.getDistance(convertToGraphSpace(thresholdPoint())),
                                p.getDistance(convertToGraphSpace(ratioPointForX(0.f))),
                                p.getDistance(convertToGraphSpace(gainPoint()))};
    thresholdTouched = ratioTouched = gainTouched = false;
    const float m = *std::min_element(std::begin(distances), std::end(distances));
    // A touch too far from the handles is still claimed, but with all three flags clear the moves
    // that follow write nothing.
    if (m > kPickDistance) return true;
    if (distances[0] == m)
        thresholdTouched = true;
    else if (distances[1] == m)
        ratioTouched = true;
    else
        gainTouched = true;
    return true;
}

void CompressorGraph::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) {
    const fw::CCPoint v = convertToVisualSpace(locationFromTouch(touch));
    const float t = threshold;
    const float g = gain;
    if (thresholdTouched) {
        // The foot of the touch on the line y = x + G.
        const float d = std::fabs(v.y - (v.x + g)) / 2.f;
        // Half the vertical gap is the step along both axes to the nearest point of the line: with
        // G 0, a touch at (-30, -20) has d = 5 and lands on (-25, -25).
        const fw::CCPoint foot =
            v.y > v.x + g ? fw::CCPoint(v.x + d, v.x + g + d) : fw::CCPoint(v.x - d, v.x + g - d);
        write(thresholdControl, clampDb(convertToVisualSpace(convertToGraphSpace(foot)).x));
    } else if (gainTouched) {
        write(gainControl, v.y - v.x);
    } else if (ratioTouched) {
        // Follow the line from the threshold point through the touch to where it leaves the plot.
        const float s = (v.y - (t + g)) / (v.x - t);
        // xe is where the line crosses 0 dB; if that lies right of the plot, the exit is taken at
        // input 0 instead. With T -20 and G 0, a touch at (-10, -15) has slope 0.5 and xe = 20, so
        // it exits at (0, -10) and the ratio is 20 / 10 = 2.
        const double xe = double(t) - double(t + g) / double(s);
        fw::CCPoint exit = xe <= 0.0 ? fw::CCPoint(float(xe), 0.f) : fw::CCPoint(0.f, t + g - t * s);
        exit = convertToVisualSpace(convertToGraphSpace(exit));
        if (t > exit.x) return;
        const float dy = exit.y - (t + g);
        // A level line would mean an infinite ratio, so the setting is left alone.
        if (dy == 0.f) return;
        float r = (exit.x - t) / dy;
        if (std::isnan(r)) return;
        // A line falling to the right gives a negative quotient, written as 100; one steeper than
        // unity gives less than 1, written as 1.
        if (r < 0.f)
            r = 100.f;
        else if (r < 1.f)
            r = 1.f;
        write(ratioControl, r);
    }
}

void CompressorGraph::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {
    thresholdTouched = ratioTouched = gainTouched = false;
}

void CompressorGraph::write(OV4GuiSVUnits<float>* control, float value) {
    if (control) control->setValue(value);
}
