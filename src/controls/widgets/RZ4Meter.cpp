/*
 * Turns a reading into a fraction of the bar and sizes the fill to it. setValue clamps the
 * reading, fractionOfValue maps it through the range and the steps, and needsLayout draws the
 * stored fraction. The range setters pass the stored value through setValue again, while
 * setPercentValue writes the fraction directly. The fill is a child of the background, so turning
 * the background by 180 degrees inverts both.
 */
#include "controls/widgets/RZ4Meter.h"

#include <algorithm>
#include <cmath>

#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"

using fw::extension::CCScale9Sprite;

namespace {
// Below this length the fill's nine-slice caps would overlap; the fill is scaled down instead.
const float kShortestFill = 27.f;
}  // namespace

RZ4Meter::RZ4Meter(bool horizontal, bool inverted) : _horizontal(horizontal), _inverted(inverted) {}

RZ4Meter::~RZ4Meter() {
    CC_SAFE_RELEASE(_background);
    CC_SAFE_RELEASE(_fill);
}

// ============================================================================================
// Creation
// ============================================================================================

RZ4Meter* RZ4Meter::create(char const* background, char const* fill) {
    return create(CCScale9Sprite::create(background), CCScale9Sprite::create(fill));
}

RZ4Meter* RZ4Meter::create(CCScale9Sprite* background, CCScale9Sprite* fill) {
    // The two false arguments go to the constructor: not horizontal, not inverted.
    RZ4Meter* meter = fw::ccCreate<RZ4Meter>(
        [&](RZ4Meter* m) { return m->initWithSprites(background, fill); }, false, false);
    if (!meter) return nullptr;
    meter->initRange();
    return meter;
}

bool RZ4Meter::initRange() {
    _minimum = 0.f;
    _maximum = 1.f;
    _value = 0.f;
    // The qualified call runs this class's setValue even when a subclass overrides it; the range
    // setters do the same.
    RZ4Meter::setValue(0.f);
    return true;
}

bool RZ4Meter::initWithSprites(CCScale9Sprite* background, CCScale9Sprite* fill) {
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(false);
    // The disabled look (opacity 100) must reach the bar and the fill, which draw themselves.
    setCascadeOpacityEnabled(true);
    setBackgroundSprite(background);
    setFillSprite(fill);
    // Without a background the meter still succeeds; a fill is then retained but not drawn, since
    // its parent would be the background.
    if (!_background) return true;
    setContentSize(_background->getContentSize());
    addChild(_background);
    if (_fill) _background->addChild(_fill, 1);
    setPreferredSize(_background->getContentSize());
    return true;
}

// ============================================================================================
// Value
// ============================================================================================

void RZ4Meter::setValue(float value) {
    // A NaN fails both comparisons below and would be stored as the value.
    if (std::isnan(value)) return;
    // A reading beyond either end shows as that end: during an overload the bar must stay full,
    // not fall back to the last reading inside the range.
    if (value < _minimum)
        _value = _minimum;
    else if (value > _maximum)
        _value = _maximum;
    else
        _value = value;
    _fraction = fractionOfValue();
    needsLayout();
}

// With range 0..100, steps 10 and 50 and value 30, one step is passed and 30 lies halfway between
// 10 and 50, so the result is (0.5 + 1) / 3 = 0.5, where the linear scale would give 0.3.
float RZ4Meter::fractionOfValue() const {
    const auto part = [](float value, float lower, float upper) {
        // Equal or reversed bounds count as an empty part, which avoids a division by zero.
        return upper > lower ? (value - lower) / (upper - lower) : 0.f;
    };
    if (_steps.empty()) return part(_value, _minimum, _maximum);
    size_t passed = 0;
    float lower = _minimum, upper = _maximum;
    // The scan ends at the first step above the value, so it relies on steps having been added in
    // rising order. A value equal to a step counts as past it: in the example above, 50 gives (0 +
    // 2) / 3.
    for (float step : _steps) {
        if (step > _value) {
            upper = step;
            break;
        }
        lower = step;
        ++passed;
    }
    return (part(_value, lower, upper) + float(passed)) / float(_steps.size() + 1);
}

void RZ4Meter::setPercentValue(float percent) {
    if (std::isnan(percent)) return;
    // Only the fraction changes, so the next setValue or range change replaces it with one worked
    // out from the value.
    _fraction = percent / 100.f;
    needsLayout();
}

// ============================================================================================
// Range and scale
// ============================================================================================

void RZ4Meter::setMinimumValue(float value) {
    _minimum = value;
    if (_maximum <= value) _maximum = value + 1.f;
    // From 0..1 showing 0.5, a minimum of 2 makes the range 2..3 and the stored 0.5 is clamped to
    // 2. The original reading is not kept.
    RZ4Meter::setValue(_value);
}

void RZ4Meter::setMaximumValue(float value) {
    _maximum = value;
    if (value <= _minimum) _minimum = value - 1.f;
    RZ4Meter::setValue(_value);
}

void RZ4Meter::setStepValue(float value) {
    // Nothing is laid out here; a new step takes effect when the fraction is next computed from
    // the value.
    if (_minimum < value && value < _maximum) _steps.push_back(value);
}

// ============================================================================================
// Sprites and size
// ============================================================================================

void RZ4Meter::setBackgroundSprite(CCScale9Sprite* sprite) {
    // Retaining before releasing keeps the sprite alive when the one already held is passed in
    // again.
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(_background);
    _background = sprite;
    if (_background) _background->setCascadeOpacityEnabled(true);
}

void RZ4Meter::setFillSprite(CCScale9Sprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(_fill);
    _fill = sprite;
}

void RZ4Meter::setPreferredSize(fw::CCSize size) {
    _preferredSize = size;
    setContentSize(size);
    if (_background) {
        if (_horizontal) {
            // The half turn is made about the anchor. With the top-right corner placed at the
            // origin, the turned bar again covers 0 to width and 0 to height.
            _background->setAnchorPoint(_inverted ? fw::CCPoint(1.f, 1.f) : fw::CCPoint(0.f, 0.f));
            _background->setPosition(fw::CCPoint(0.f, 0.f));
        } else {
            _background->setAnchorPoint(fw::CCPoint(0.5f, 0.f));
            // The same idea upright: the bottom centre is placed at the top edge, and the half
            // turn makes the bar hang down into the meter.
            _background->setPosition(fw::CCPoint(size.width * 0.5f, _inverted ? size.height : 0.f));
        }
        _background->setRotation(_inverted ? 180.f : 0.f);
        _background->setPreferredSize(size);
    }
    if (_fill) {
        _fill->setAnchorPoint(fw::CCPoint(0.f, 0.f));
        _fill->setPreferredSize(size);
    }
    needsLayout();
}

void RZ4Meter::needsLayout() {
    if (!_background || !_fill) return;
    // A percent reading past either end draws a full or an empty bar, never one outside the meter.
    const float fraction = std::clamp(_fraction, 0.f, 1.f);
    // The turned background puts the fill's origin at the opposite end, so at fraction 0.25 an
    // inverted bar is covered for 0.75 of its length from there.
    const float f = _inverted ? 1.f - fraction : fraction;
    const fw::CCSize size = getContentSize();
    const float length = (_horizontal ? size.width : size.height) * f;
    // A length of 13.5 gives scale 0.5 and a length of 0 gives 0. From 27 up the scale is 1, which
    // also undoes an earlier shrink.
    const float scale = length < kShortestFill ? length / kShortestFill : 1.f;
    if (_horizontal) {
        _fill->setContentSize(fw::CCSize(length, size.height));
        _fill->setScaleX(scale);
    } else {
        _fill->setContentSize(fw::CCSize(size.width, length));
        _fill->setScaleY(scale);
    }
}
