/*
 * Runs a slider whose thumb follows the unit and not the finger. A user's value goes through
 * setValue to the adapter; the unit's report comes back through updateControl, which alone calls
 * the base setter with a reported value. The create forms share the header's make template, which
 * builds the sprites before bind sets the range, the disabled look and the adapter. The image
 * names kept at creation let setSelected swap the thumb's texture later.
 */
#include "controls/bound/OV4Slider.h"

#include "controls/binding/ControlSVT.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"

namespace {
const uint8_t kThumbEnabled = 255;
const uint8_t kThumbDisabled = 100;
const uint8_t kProgressShown = 255;
const uint8_t kProgressHidden = 0;
}  // namespace

OV4Slider::~OV4Slider() = default;

// ============================================================================================
// Creation
// ============================================================================================

OV4Slider* OV4Slider::create(char const* background, char const* progress, char const* thumb,
                             char const* selectedThumb, Tarnhollow::ControllerManager& manager,
                             Tarnhollow::NetPath const& path, float min, float max) {
    return make<OV4Slider>(background, progress, thumb, selectedThumb, manager, path, min, max);
}

OV4Slider* OV4Slider::create(char const* background, char const* progress, char const* thumb,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             float min, float max) {
    return make<OV4Slider>(background, progress, thumb, nullptr, manager, path, min, max);
}

bool OV4Slider::initWithSprites(char const* background, char const* progress, char const* thumb,
                                char const* selectedThumb) {
    // Copies the names because setSelected loads from them long after creation; a null pointer
    // cannot go into a std::string, hence the fallback.
    _thumbImage = thumb ? thumb : "";
    // Records whether an image was given at all, so that setSelected need not judge by the stored
    // name.
    _hasSelectedThumb = selectedThumb != nullptr;
    _selectedThumbImage = selectedThumb ? selectedThumb : "";
    return RZ4Slider::initWithSprites(fw::extension::CCScale9Sprite::create(background),
                                      fw::extension::CCScale9Sprite::create(progress),
                                      fw::CCSprite::create(thumb));
}

void OV4Slider::bind(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path, float min,
                     float max) {
    // Both ends are set before the disabled look, which sets the value to 0 within this range: a
    // slider on 10..90 then rests at 10.
    _minimum = _minimumAllowed = min;
    _maximum = _maximumAllowed = max;
    // Has to come before createSV. A value the mirror already holds can arrive during binding, and
    // disabling afterwards would reset it to 0.
    enableControl(false);
    const bool percent = min == 0.f && max == 100.f;
    createSV(percent ? Tarnhollow::SV_ASPECT_PERCENT : Tarnhollow::SV_ASPECT_UNITS, manager, path,
             CT_SUBSCRIBE);
}

// ============================================================================================
// Values
// ============================================================================================

void OV4Slider::updateControl(float const& value) {
    // The unit's answer to a set arrives even when it repeats the value: the thumb, which waits for
    // the unit rather than following the finger, is already there and nothing changed to report.
    if (hasValue() && value == RZ4Slider::getValue()) return;
    // Qualified because this class's setValue would send the report back to the unit and leave the
    // thumb where it was.
    RZ4Slider::setValue(value);
}

void OV4Slider::setValue(float value) {
    // While disabled or unbound, the value is dropped and not kept for a later write.
    if (OV4GuiControl::isEnabled() && _typedAdapter) _typedAdapter->setValue(value, *this);
}

void OV4Slider::setMinimumValue(float value) {
    // Refused before either field changes. To move a range up, raise the maximum first: from
    // 0..100 to 200..300, a minimum of 200 would throw.
    if (value > _maximum) throw OV4::OV4Exception("OV4Meter attempt to set min > max");
    _minimum = _minimumAllowed = value;
}

void OV4Slider::setMaximumValue(float value) {
    // The mirror case: to move a range down, lower the minimum first, or the new maximum falls
    // below the old minimum and throws.
    if (value < _minimum) throw OV4::OV4Exception("OV4Meter attempt to set max < min");
    _maximum = _maximumAllowed = value;
}

// ============================================================================================
// Look
// ============================================================================================

void OV4Slider::enableControl(bool enabled) {
    setEnabled(enabled);
    setTouchEnabled(enabled);
    // The base setter resets only the display; nothing is written to the unit. Enabling restores
    // no value, so the slider stays there until the next report.
    if (!enabled) RZ4Slider::setValue(0.f);
    // Thumb and progress may be null, since a missing image leaves its sprite out.
    if (_thumb) _thumb->setOpacity(enabled ? kThumbEnabled : kThumbDisabled);
    if (_progress) _progress->setOpacity(enabled ? kProgressShown : kProgressHidden);
}

void OV4Slider::setSelected(bool selected) {
    // The flag is set even before the first value arrives; only the texture swap below waits for
    // one.
    CCControl::setSelected(selected);
    if (!hasValue() || !_thumb) return;
    // Groups as (selected && _hasSelectedThumb) ? ... : ..., so without a selected image both
    // states use the normal thumb.
    const std::string& image = selected && _hasSelectedThumb ? _selectedThumbImage : _thumbImage;
    // An image that cannot be loaded leaves the thumb as it is.
    if (fw::CCTexture2D* texture = fw::CCTextureCache::sharedTextureCache()->addImage(image.c_str()))
        _thumb->setTexture(texture);
}

// The end point is ignored: the touch-down and moves have already written their values, and the
// thumb stays where the unit's last report put it.
void OV4Slider::sliderEnded(fw::CCPoint) {
    if (_thumb) _thumb->setColor(fw::ccWHITE);
    setSelected(false);
}
