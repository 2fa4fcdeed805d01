#include "wizard/KnobAdjust.h"

#include <cmath>
#include <cstdio>

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/render/CCDrawingPrimitives.h"
#include "framework/render/Renderer.h"

namespace {

constexpr char const* kKnobFont = "Fonts/HelNeueBold30.fnt";
constexpr float kKnobRadius = 50.f;
constexpr unsigned int kKnobArcSegments = 64;
constexpr float kKnobLabelX = -150.f;

}  // namespace

KnobAdjust* KnobAdjust::create() {
    return fw::ccCreate<KnobAdjust>();
}

bool KnobAdjust::init() {
    if (!fw::CCNode::init()) return false;
    label = fw::CCLabelBMFont::create("", kKnobFont);
    if (label) {
        label->setPosition(kKnobLabelX, 0.f);
        addChild(label, 0);
    }
    return true;
}

void KnobAdjust::set(float newValue) {
    // The label shows the value as a whole number; one without a 32-bit form has no defined one.
    if (!std::isfinite(newValue) || newValue >= 2147483648.f || newValue < -2147483648.f) return;
    value = newValue;
    char text[256];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(newValue));
    if (label) label->setString(text);
}

fw::CCPoint KnobAdjust::pointerEnd(float level) {
    // The constant is 5 pi / 8: level 0 points at -112.5 degrees.
    const float angle = static_cast<float>(level * -0.01 * M_PI * 1.75 - 1.9634954084936207);
    return fw::CCPoint(static_cast<float>(kKnobRadius * std::cos(static_cast<double>(angle))),
                       static_cast<float>(kKnobRadius * std::sin(static_cast<double>(angle))));
}

void KnobAdjust::draw() {
    fw::Renderer* renderer = fw::Renderer::current();
    const float lineWidth = renderer->state().lineWidth;
    renderer->setLineSmooth(true);
    renderer->setLineWidth(3.f);
    fw::ccDrawColor4B(255, 255, 255, 255);
    fw::ccDrawCircle(fw::CCPointZero, kKnobRadius, 360.f, kKnobArcSegments, false, 1.f, 1.f);
    fw::ccDrawLine(fw::CCPointZero, pointerEnd(value));
    renderer->setLineSmooth(false);
    // Later nodes draw their lines at the width they expect.
    renderer->setLineWidth(lineWidth);
}
