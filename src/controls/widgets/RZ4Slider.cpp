/*
 * Keeps a value within a range, shows it as a thumb on a track with a progress bar behind it, and
 * lets the user drag the thumb. A touch is turned into a point on the track, then into a value,
 * and setValue clamps it, lays out the sprites and sends the value-changed event. Layout and touch
 * both measure along trackWidth, which makes the two conversions inverses of each other. The
 * slider retains its three sprites besides adding them as children.
 */
#include "controls/widgets/RZ4Slider.h"

#include <algorithm>

#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCSprite.h"

using fw::CCPoint;
using fw::CCRect;
using fw::CCSize;
using fw::extension::CCScale9Sprite;

namespace {
const uint8_t kThumbEnabled = 255;
const uint8_t kThumbDisabled = 128;
}  // namespace

RZ4Slider::~RZ4Slider() {
    CC_SAFE_RELEASE(_thumb);
    CC_SAFE_RELEASE(_progress);
    CC_SAFE_RELEASE(_background);
}

// ============================================================================================
// Creation
// ============================================================================================

RZ4Slider* RZ4Slider::create(char const* background, char const* progress, char const* thumb) {
    return create(CCScale9Sprite::create(background), CCScale9Sprite::create(progress),
                  fw::CCSprite::create(thumb));
}

RZ4Slider* RZ4Slider::create(CCScale9Sprite* background, CCScale9Sprite* progress, fw::CCSprite* thumb) {
    RZ4Slider* slider = fw::ccCreate<RZ4Slider>(
        [&](RZ4Slider* s) { return s->initWithSprites(background, progress, thumb); });
    if (!slider) return nullptr;
    slider->_minimum = 0.f;
    slider->_maximum = 1.f;
    // Comes after the range is set, because setValue clamps against it and places the thumb by it.
    slider->RZ4Slider::setValue(0.f);
    return slider;
}

bool RZ4Slider::initRange() {
    _minimum = 0.f;
    _maximum = 1.f;
    RZ4Slider::setValue(0.f);
    return true;
}

bool RZ4Slider::initWithSprites(CCScale9Sprite* background, CCScale9Sprite* progress, fw::CCSprite* thumb) {
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    // The size is measured from the sprites where they stand, before they are positioned, since
    // the positions below depend on it.
    setContentSize(coveredSize());
    const CCSize size = getContentSize();
    if (_background) {
        _background->setAnchorPoint(CCPoint(0.5f, 0.5f));
        _background->setPosition(CCPoint(size.width / 2.f, size.height / 2.f));
        addChild(_background);
    }
    if (_progress) {
        // Anchored at its left edge, the progress bar grows to the right as its width is set.
        _progress->setAnchorPoint(CCPoint(0.f, 0.5f));
        _progress->setPosition(CCPoint(0.f, size.height / 2.f));
        addChild(_progress);
    }
    if (_thumb) {
        // The thumb's centre marks the value, so x = 0 stands for the minimum. Later layouts move
        // only x and keep this height.
        _thumb->setPosition(CCPoint(0.f, size.height / 2.f));
        addChild(_thumb);
    }
    return true;
}

// ============================================================================================
// Value and range
// ============================================================================================

void RZ4Slider::setValue(float value) {
    // In this order a NaN lands on the minimum.
    _value = std::max(_minimum, std::min(value, _maximum));
    needsLayout();
    // Sent after the layout, so a listener finds the thumb in its new place. It goes out on each
    // call, even when the value is unchanged.
    sendActionsForControlEvents(fw::extension::CCControlEventValueChanged);
}

void RZ4Slider::setMinimumValue(float value) {
    _minimum = value;
    // The limit on dragged values moves with the range, replacing the one held before.
    _minimumAllowed = value;
    if (value >= _maximum) _maximum = value + 1.f;
    // Clamps the current value into the new range, which also sends a value-changed event.
    RZ4Slider::setValue(_value);
}

void RZ4Slider::setMaximumValue(float value) {
    _maximum = value;
    _maximumAllowed = value;
    if (value <= _minimum) _minimum = value - 1.f;
    RZ4Slider::setValue(_value);
}

// ============================================================================================
// Sprites and size
// ============================================================================================

void RZ4Slider::setThumbSprite(fw::CCSprite* sprite) {
    // Retain first, so that setting the sprite already held does not destroy it; the other two
    // setters follow the same order.
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(_thumb);
    _thumb = sprite;
}

void RZ4Slider::setProgressSprite(CCScale9Sprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(_progress);
    _progress = sprite;
}

void RZ4Slider::setBackgroundSprite(CCScale9Sprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(_background);
    _background = sprite;
}

// The size of the smallest rectangle round background and thumb. A background over x 0..200 and a
// thumb over -15..15 give a width of 215. If one is absent the other alone counts, and with
// neither the size is zero.
CCSize RZ4Slider::coveredSize() {
    if (!_background && !_thumb) return CCSize();
    const CCRect a = _background ? _background->boundingBox() : _thumb->boundingBox();
    const CCRect b = _thumb ? _thumb->boundingBox() : a;
    return CCSize(std::max(a.getMaxX(), b.getMaxX()) - std::min(a.getMinX(), b.getMinX()),
                  std::max(a.getMaxY(), b.getMaxY()) - std::min(a.getMinY(), b.getMinY()));
}

float RZ4Slider::trackWidth() {
    return _background ? _background->getContentSize().width : 0.f;
}

void RZ4Slider::setPreferredSize(CCSize size) {
    // The background must have its new size before coveredSize measures it below.
    if (_background) _background->setPreferredSize(size);
    setContentSize(size);
    _preferredSize = size;
    setContentSize(coveredSize());
    if (_background) {
        const CCSize content = getContentSize();
        // The covered area can be larger than the requested size where the thumb sticks out, so
        // the background is centred in it again.
        _background->setPosition(CCPoint(content.width / 2.f, content.height / 2.f));
        _background->setPreferredSize(size);
    }
    // The track width may have changed, so the thumb is placed again for the same value.
    needsLayout();
}

void RZ4Slider::needsLayout() {
    if (!_thumb || !_progress || !_background) return;
    const float span = _maximum - _minimum;
    // With range 0..10, value 2.5 and a track of 200 the fraction is 0.25, which puts the thumb at
    // 50 and makes the progress bar 50 wide. An empty range counts as 0.
    const float fraction = span > 0.f ? (_value - _minimum) / span : 0.f;
    _thumb->setPositionX(fraction * trackWidth());
    // Reads the position just set, so the thumb has to be moved first.
    _progress->setPreferredSize(CCSize(_thumb->getPositionX(), _progress->getPreferredSize().height));
}

// ============================================================================================
// State
// ============================================================================================

void RZ4Slider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (_thumb) _thumb->setOpacity(enabled ? kThumbEnabled : kThumbDisabled);
}

// ============================================================================================
// Touch
// ============================================================================================

bool RZ4Slider::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    // A drag starts only on or close to the thumb; a touch elsewhere on the track is refused by
    // returning false.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void RZ4Slider::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) {
    sliderMoved(locationFromTouch(touch));
}

void RZ4Slider::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {
    // The point passed has no effect: sliderEnded takes the final value from the thumb.
    sliderEnded(CCPoint(0.f, 0.f));
}

bool RZ4Slider::isTouchInside(fw::CCTouch* touch) {
    if (!_thumb) return false;
    const CCRect box = _thumb->boundingBox();
    const float w = box.size.width;
    // Widens the target by a quarter of the thumb's width on each side, vertically too. A 40 by 40
    // thumb at (80, 0) accepts touches in a 60 by 60 box at (70, -10).
    const CCRect grown(box.origin.x - w * 0.25f, box.origin.y - w * 0.25f, w * 1.5f,
                       box.size.height + w * 0.5f);
    return grown.containsPoint(getTouchLocation(touch));
}

CCPoint RZ4Slider::locationFromTouch(fw::CCTouch* touch) {
    CCPoint location = getTouchLocation(touch);
    // A finger dragged past either end keeps the thumb at that end.
    location.x = std::clamp(location.x, 0.f, trackWidth());
    return location;
}

// The reverse of the layout: x = 50 on a track of 200 with range 0..10 gives 2.5. The allowed
// limits then apply, so an allowed maximum of 2 would turn that into 2. A track without width
// gives the minimum before those limits.
float RZ4Slider::valueForLocation(CCPoint location) {
    const float width = trackWidth();
    const float fraction = width > 0.f ? location.x / width : 0.f;
    const float value = _minimum + (_maximum - _minimum) * fraction;
    return std::max(std::min(value, _maximumAllowed), _minimumAllowed);
}

void RZ4Slider::sliderBegan(CCPoint location) {
    // Selected before the value is set, so listeners to the value event can tell that a drag is
    // under way.
    setSelected(true);
    if (_thumb) _thumb->setColor(fw::ccGRAY);
    setValue(valueForLocation(location));
}

void RZ4Slider::sliderMoved(CCPoint location) {
    setValue(valueForLocation(location));
}

void RZ4Slider::sliderEnded(CCPoint) {
    // Sends the value once more while the slider is still selected, giving listeners a last event
    // before the drag ends. Without a drag in progress this step is skipped.
    if (isSelected() && _thumb) setValue(valueForLocation(_thumb->getPosition()));
    if (_thumb) _thumb->setColor(fw::ccWHITE);
    setSelected(false);
}
