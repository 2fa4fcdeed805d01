/*
 * Drives a level bar and a marker that jumps to a peak and then sinks. A reading enters at
 * updateControl, passes the mute test, is mapped through the thresholds in setValue and goes to
 * the base meter; setValue then starts the fall timer and moves the marker. Readings and timer
 * ticks share updatePeakLevel, which picks the next level, while setPeakLevel limits it, stops the
 * timer on landing and triggers the layout.
 */
#include "controls/bound/PeakMeter.h"

#include <algorithm>
#include <cmath>

#include "controls/bound/PeakMeterListener.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"

using fw::extension::CCScale9Sprite;

namespace {
const float kFallInterval = 0.02f;  ///< seconds between two fall steps of the marker
const int kPeakZOrder = 5;
}  // namespace

PeakMeter::~PeakMeter() {
    CC_SAFE_RELEASE(_peakSprite);
}

// ============================================================================================
// Creation
// ============================================================================================

PeakMeter* PeakMeter::create(char const* background, char const* fill, char const* peak,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             float min, float max) {
    return create(CCScale9Sprite::create(background), CCScale9Sprite::create(fill),
                  CCScale9Sprite::create(peak), manager, path, min, max);
}

PeakMeter* PeakMeter::create(CCScale9Sprite* background, CCScale9Sprite* fill, CCScale9Sprite* peak,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path, float,
                             float) {
    PeakMeter* meter =
        fw::ccCreate<PeakMeter>([&](PeakMeter* m) { return m->initWithSprites(background, fill, peak); });
    if (!meter) return nullptr;
    // Bound last, so that no reading can arrive before the sprites are in place.
    meter->bind(Tarnhollow::SV_ASPECT_UNITS, manager, path, CT_METER_POLLED);
    return meter;
}

bool PeakMeter::initWithSprites(CCScale9Sprite* background, CCScale9Sprite* fill, CCScale9Sprite* peak) {
    if (!RZ4Meter::initWithSprites(background, fill)) return false;
    if (!peak) return true;
    setPeakSprite(peak);
    RZ4Meter::addChild(peak, kPeakZOrder);
    peak->setAnchorPoint(fw::CCPoint(0.5f, 0.f));
    peak->setPosition(fw::CCPoint(0.f, 0.f));
    return true;
}

// ============================================================================================
// Readings
// ============================================================================================

void PeakMeter::updateControl(float const& value) {
    if (!_muted) setValue(value);
}

void PeakMeter::setValue(float value) {
    // NaN fails both threshold comparisons, so it would reach the last branch and be shown as a
    // reading.
    if (std::isnan(value)) return;
    float shown;
    // With thresholds 0.1 and 0.3, a reading of 0.2 shows as 0.3 and one of 0.1 as the minimum;
    // while both thresholds are equal this band is empty.
    if (_lowerThreshold < value && value < _upperThreshold) {
        shown = _upperThreshold;
    } else if (value <= _lowerThreshold) {
        shown = _minimum;
    } else {
        shown = value;
        if (value >= _maximum && !_overload)
            setOverload(true);
        else if (value < _maximum && _overload)
            setOverload(false);
    }
    RZ4Meter::setValue(shown);
    // Started before the marker moves, because setPeakLevel stops the timer again when the marker
    // lands on the value.
    schedule(schedule_selector(PeakMeter::update), kFallInterval);
    updatePeakLevel(true);
}

void PeakMeter::setOverload(bool overload) {
    // Stored before the call, so a listener that asks getOverloadState sees the new state.
    _overload = overload;
    if (_listener) _listener->onOverloadChanged(overload);
}

// ============================================================================================
// Peak marker
// ============================================================================================

void PeakMeter::setPeakLevel(float level) {
    // Once the marker is down at the level there is nothing left to fall.
    if (level <= _value) {
        unschedule(schedule_selector(PeakMeter::update));
        level = _value;
    }
    level = std::min(level, _maximum);
    if (level == _peakLevel) return;
    _peakLevel = level;
    needsLayout();
}

void PeakMeter::updatePeakLevel(bool fromReading) {
    // Passing the minimum means landing: setPeakLevel raises it to the value and stops the timer.
    // On a range of 0 to 1, a marker at 0.8 over a value of 0.5 loses 0.01 a step, so the timer
    // alone needs about 30 steps, or 0.6 s.
    if (fromReading && _value > _peakLevel)
        setPeakLevel(_value);
    else if (_peakLevel <= _minimum || _peakLevel <= _value)
        setPeakLevel(_minimum);
    else
        setPeakLevel(_peakLevel - (_maximum - _minimum) / 100.f);
}

void PeakMeter::update(float) {
    updatePeakLevel(false);
}

void PeakMeter::onInit() {
    schedule(schedule_selector(PeakMeter::update), kFallInterval);
}

// ============================================================================================
// Thresholds, mute, overload
// ============================================================================================

void PeakMeter::setMuteState(bool muted) {
    _muted = muted;
    if (!OV4GuiControl::isEnabled() || !hasValue()) return;
    // Muting passes the lower threshold, which setValue maps to the minimum; the direct call also
    // goes round the mute test in updateControl.
    setValue(muted ? _lowerThreshold : OV4GuiControlT<float>::getValue());
}

// ============================================================================================
// Sprites and size
// ============================================================================================

void PeakMeter::setPeakSprite(CCScale9Sprite* sprite) {
    // Retained before the old one is released, so setting the same sprite again cannot destroy it.
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(_peakSprite);
    _peakSprite = sprite;
}

void PeakMeter::setPreferredSize(fw::CCSize size) {
    RZ4Meter::setPreferredSize(size);
    if (!_peakSprite) return;
    _peakSprite->setPosition(fw::CCPoint(size.width * 0.5f, 0.f));
    _peakSprite->setPreferredSize(fw::CCSize(size.width, _peakSprite->getContentSize().height));
    // The marker's height follows its level, which the move above reset.
    needsLayout();
}

void PeakMeter::needsLayout() {
    RZ4Meter::needsLayout();
    if (!_peakSprite) return;
    const float span = _maximum - _minimum;
    // On a range of -60 to 0, level -15 gives 45 / 60 = 0.75, so at a height of 200 the marker
    // sits at 150; an empty range puts it at the bottom.
    const float fraction = span > 0.f ? (_peakLevel - _minimum) / span : 0.f;
    _peakSprite->setPositionY(fraction * getContentSize().height);
}
