// RZ4Slider: a horizontal slider: a track, a progress bar from the track's left end to the thumb,
// and a thumb the user drags.
//
// Only a touch on the thumb or within half its width around it starts a drag; each touch-down and
// move sets the value of the finger's position (clamped to the allowed bounds) and sends the
// value-changed event. Made autoreleased; the scene graph owns it; it retains its three sprites.
// GUI thread only.
#pragma once

#include "framework/model/extension/CCControl.h"

namespace fw {
class CCSprite;  // the thumb
namespace extension {
class CCScale9Sprite;  // the track and the progress bar
}
}  // namespace fw

class RZ4Slider : public fw::extension::CCControl {
public:
    RZ4Slider() = default;
    ~RZ4Slider() override;

    // --- Creation ---
    /// The track and progress images as nine-slice sprites and the thumb as a sprite (a missing
    /// image leaves that sprite out), then the next overload.
    static RZ4Slider* create(char const* background, char const* progress, char const* thumb);
    /// A slider on 0..1 at 0, autoreleased; null when the control base cannot be initialised. Its
    /// allowed bounds stay 0 (every touch gives 0) until setMinimumValue and setMaximumValue set them.
    static RZ4Slider* create(fw::extension::CCScale9Sprite* background,
                             fw::extension::CCScale9Sprite* progress, fw::CCSprite* thumb);
    /// Range 0..1 at 0; returns true.
    bool initRange();
    /// The control base's init, touches on, then the track centred in the content, the progress bar
    /// and the thumb at the left end. False when the control base fails; a null sprite is left out.
    virtual bool initWithSprites(fw::extension::CCScale9Sprite* background,
                                 fw::extension::CCScale9Sprite* progress, fw::CCSprite* thumb);

    // --- Value and range ---
    virtual float getValue() { return _value; }
    /// Clamps into the range, moves the thumb and sends the value-changed event.
    virtual void setValue(float value);
    virtual float getMinimumValue() { return _minimum; }
    /// Also the minimum allowed value; raises the maximum to value + 1 when it is not above it.
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue() { return _maximum; }
    /// Also the maximum allowed value; lowers the minimum to value - 1 when it is not below it.
    virtual void setMaximumValue(float value);
    virtual float getMinimumAllowedValue() { return _minimumAllowed; }
    virtual void setMinimumAllowedValue(float value) { _minimumAllowed = value; }
    virtual float getMaximumAllowedValue() { return _maximumAllowed; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowed = value; }

    // --- Sprites and size ---
    virtual fw::CCSprite* getThumbSprite() { return _thumb; }
    virtual void setThumbSprite(fw::CCSprite* sprite);
    virtual fw::extension::CCScale9Sprite* getProgressSprite() { return _progress; }
    virtual void setProgressSprite(fw::extension::CCScale9Sprite* sprite);
    virtual fw::extension::CCScale9Sprite* getBackgroundSprite() { return _background; }
    virtual void setBackgroundSprite(fw::extension::CCScale9Sprite* sprite);
    virtual fw::CCSize getPreferredSize() { return _preferredSize; }
    /// Sizes the track; the content covers the track and the thumb.
    virtual void setPreferredSize(fw::CCSize size);
    /// Puts the thumb at the value's place on the track and stretches the progress bar to it. Needs
    /// all three sprites.
    void needsLayout() override;

    // --- State ---
    /// The control base's enable, then the thumb at opacity 255 (enabled) or 128.
    void setEnabled(bool enabled) override;

    // --- Touch ---
    /// Claims a touch on the thumb or its margin while enabled and visible.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Ends the drag (the end position is the thumb's).
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Whether the touch lies on the thumb grown by half its width: the track alone never starts a
    /// drag.
    bool isTouchInside(fw::CCTouch* touch) override;
    /// The touch in the slider's space, x clamped to the track.
    fw::CCPoint locationFromTouch(fw::CCTouch* touch);
    /// The value at a point of the track, within the allowed bounds.
    float valueForLocation(fw::CCPoint location);
    /// Selected, grey thumb, the value of the point.
    virtual void sliderBegan(fw::CCPoint location);
    /// The value of the point.
    virtual void sliderMoved(fw::CCPoint location);
    /// The value of the thumb's place when selected, then white thumb, not selected.
    virtual void sliderEnded(fw::CCPoint location);

protected:
    /// The size of the union of the track's and the thumb's bounding boxes.
    fw::CCSize coveredSize();
    /// The track's width, the length the value maps onto; 0 without a track.
    float trackWidth();

    float _value = 0.f;
    float _minimum = 0.f;
    float _maximum = 0.f;
    float _minimumAllowed = 0.f;
    float _maximumAllowed = 0.f;
    fw::CCSprite* _thumb = nullptr;                        ///< retained
    fw::extension::CCScale9Sprite* _progress = nullptr;    ///< retained
    fw::extension::CCScale9Sprite* _background = nullptr;  ///< retained
    fw::CCSize _preferredSize;
};
