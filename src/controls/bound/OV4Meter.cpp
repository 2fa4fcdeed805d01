/*
 * Draws a unit's readings as a bar and picks the aspect to bind from the meter's range. Creation
 * checks the range, builds the sprites, sets the range and the starting reading, and binds last.
 * Readings then arrive in updateControl, which moves the bar, while setValue goes the opposite way
 * and only writes to the unit.
 */
#include "controls/bound/OV4Meter.h"

#include "controls/binding/ControlSVT.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"

using fw::extension::CCScale9Sprite;

namespace {
const char* const kMinAboveMax = "OV4Meter attempt to set min > max";
const char* const kMaxBelowMin = "OV4Meter attempt to set max < min";
}  // namespace

OV4Meter::~OV4Meter() = default;

OV4Meter* OV4Meter::create(char const* background, char const* fill, Tarnhollow::ControllerManager& manager,
                           Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool horizontal,
                           bool inverted, float min, float max) {
    return create(CCScale9Sprite::create(background), CCScale9Sprite::create(fill), manager, path,
                  controlType, horizontal, inverted, min, max);
}

OV4Meter* OV4Meter::create(CCScale9Sprite* background, CCScale9Sprite* fill,
                           Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                           CONTROL_TYPE controlType, bool horizontal, bool inverted, float min, float max) {
    // Both ends are checked together: set one at a time against the default range, a valid range
    // such as -60..-10 would be refused, and an empty one would divide by zero when drawn.
    if (!(min < max)) throw OV4::OV4Exception(kMinAboveMax);
    OV4Meter* meter = fw::ccCreate<OV4Meter>(
        [&](OV4Meter* m) { return m->initWithSprites(background, fill); }, horizontal, inverted);
    if (!meter) return nullptr;
    // Assigned directly because the setters compare each new end with the other, still default,
    // end.
    meter->_minimum = min;
    meter->_maximum = max;
    // Qualified so that the bar itself starts at its minimum; this class's own setValue is the
    // write to the unit.
    meter->RZ4Meter::setValue(min);
    const bool percent = meter->isPercentRange();
    // A range of 0..100 binds to percent, and one of -60..0 to units. The range setters do not
    // choose the aspect again.
    meter->bind(percent ? Tarnhollow::SV_ASPECT_PERCENT : Tarnhollow::SV_ASPECT_UNITS, manager, path,
                controlType);
    return meter;
}

void OV4Meter::bind(Tarnhollow::SV_ASPECT_TYPE aspect, Tarnhollow::ControllerManager& manager,
                    Tarnhollow::NetPath const& path, CONTROL_TYPE controlType) {
    // Comes before createSV so that a reading delivered during binding is not followed by the
    // disabled look.
    enableControl(false);
    createSV(aspect, manager, path, controlType);
}

bool OV4Meter::isPercentRange() const {
    // The comparison is exact: 0..99.5 counts as a units range.
    return _minimum == 0.f && _maximum == 100.f;
}

void OV4Meter::updateControl(float const& value) {
    if (isPercentRange())
        setPercentValue(value);
    else
        RZ4Meter::setValue(value);
}

void OV4Meter::setValue(float value) {
    if (OV4GuiControl::isEnabled() && _typedAdapter) _typedAdapter->setValue(value, *this);
}

// When moving the range upwards, set the maximum first: going from 0..100 to 200..300, a minimum
// of 200 is refused while the maximum is still 100.
void OV4Meter::setMinimumValue(float value) {
    if (value > _maximum) throw OV4::OV4Exception(kMinAboveMax);
    _minimum = value;
}

// When moving the range downwards, set the minimum first: going from 0..100 to -60..-10, a maximum
// of -10 is refused while the minimum is still 0.
void OV4Meter::setMaximumValue(float value) {
    if (value < _minimum) throw OV4::OV4Exception(kMaxBelowMin);
    _maximum = value;
}
