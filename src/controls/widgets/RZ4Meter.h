// RZ4Meter: a level bar, a fill drawn inside a background, vertical or horizontal, optionally
// inverted, on a linear scale or a piecewise one set by step values.
//
// n step values divide the bar into n + 1 equal segments, each linear inside. Readings are
// clamped into the range. The meter takes no touches. Made autoreleased; the scene graph owns it;
// it retains its two sprites. GUI thread only.
#pragma once

#include <vector>

#include "framework/model/extension/CCControl.h"

namespace fw {
namespace extension {
class CCScale9Sprite;  // the background and the fill
}
}  // namespace fw

class RZ4Meter : public fw::extension::CCControl {
public:
    RZ4Meter(bool horizontal, bool inverted);
    ~RZ4Meter() override;

    // --- Creation ---
    /// Both images as nine-slice sprites (a missing image gives a meter without that sprite).
    static RZ4Meter* create(char const* background, char const* fill);
    /// A vertical, not inverted meter on 0..1 showing 0, autoreleased; null when the control base
    /// cannot be initialised.
    static RZ4Meter* create(fw::extension::CCScale9Sprite* background, fw::extension::CCScale9Sprite* fill);
    /// Range 0..1 and value 0; returns true.
    bool initRange();

    // --- Value ---
    virtual float getValue() { return _value; }
    /// Shows a reading, clamped into the range (a NaN is ignored): the fill follows the linear or
    /// the stepped scale. Sends no control event.
    virtual void setValue(float value);
    /// The filled part of the bar, normally 0..1.
    virtual float getPercentValue() { return _fraction; }
    /// Shows p / 100 of the bar (drawn within 0..1; a NaN is ignored); the value is unchanged.
    virtual void setPercentValue(float percent);

    // --- Range and scale ---
    virtual float getMinimumValue() { return _minimum; }
    /// Raises the maximum to value + 1 when it is not above the new minimum; shows the value again.
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue() { return _maximum; }
    /// Lowers the minimum to value - 1 when it is not below the new maximum; shows the value again.
    virtual void setMaximumValue(float value);
    /// Adds a step value strictly inside the range, in the order given; others are ignored.
    virtual void setStepValue(float value);

    // --- Sprites and size ---
    virtual fw::extension::CCScale9Sprite* getBackgroundSprite() { return _background; }
    virtual void setBackgroundSprite(fw::extension::CCScale9Sprite* sprite);
    virtual fw::extension::CCScale9Sprite* getFillSprite() { return _fill; }
    virtual void setFillSprite(fw::extension::CCScale9Sprite* sprite);
    virtual fw::CCSize getPreferredSize() { return _preferredSize; }
    /// Sizes the meter, its background (rotated 180 degrees when inverted) and its fill, then lays
    /// out.
    virtual void setPreferredSize(fw::CCSize size);
    /// The control base's init, then the background as a child and the fill as its child (z 1),
    /// content and preferred size from the background. False when the control base fails. Either
    /// sprite may be null: the meter then skips what needs it.
    virtual bool initWithSprites(fw::extension::CCScale9Sprite* background,
                                 fw::extension::CCScale9Sprite* fill);

    bool isHorizontal() const { return _horizontal; }
    bool isInverted() const { return _inverted; }

    /// Sizes the fill to the filled part; a fill shorter than 27 points is also scaled down by
    /// length / 27 along the bar, as its nine-slice caps cannot shrink further. Needs both sprites.
    void needsLayout() override;

protected:
    /// The fraction of the current value by the linear or stepped scale.
    float fractionOfValue() const;

    float _value = 0.f;
    float _fraction = 0.f;
    float _minimum = 0.f;
    float _maximum = 1.f;
    std::vector<float> _steps;                             ///< in the order added
    fw::extension::CCScale9Sprite* _background = nullptr;  ///< retained
    fw::extension::CCScale9Sprite* _fill = nullptr;        ///< retained
    fw::CCSize _preferredSize;
    bool _horizontal;
    bool _inverted;
};
