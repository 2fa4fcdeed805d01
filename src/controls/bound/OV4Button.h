// OV4Button: an on/off (or select-one) button bound to the units aspect of a state variable.
//
// A touch-down writes the off value while the button is on, else the on value; the button lights
// (the framework's highlight) exactly while the unit reports the on value, compared at the float
// precision the value arrives in. Several buttons bound to one state variable, each with its on
// value equal to its off value, form a select-one group. A touch never highlights it. Made
// autoreleased; the scene graph owns it. GUI thread only.
#pragma once

#include "controls/bound/OV4ButtonBase.h"

class OV4Button : public OV4ButtonBase {
public:
    // --- Creation (autoreleased and bound; null when the framework refuses the label) ---
    static OV4Button* create(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             double offValue, double onValue);
    /// The same with an empty TTF label.
    static OV4Button* create(fw::extension::CCScale9Sprite* background,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             double offValue, double onValue);
    /// Initialises and binds a button made with `new` (its own initialiser, then the units adapter).
    bool init(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
              Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);
    using OV4ButtonBase::init;

    OV4Button(double offValue, double onValue) : _offValue(offValue), _onValue(onValue) {}

    // --- Values ---
    /// A value from the unit: lit when it equals the on value; every delivery but the first after
    /// binding sends the value-changed event.
    void updateControl(float const& value) override;
    /// Writes the off value when on, else the on value.
    void handleSwitch(fw::CCObject* sender, unsigned int controlEvent) override;
    /// Writes the value when the control is enabled and bound; the look follows the unit's reply.
    virtual void setValue(float value);
    /// Replace the values; the look is recomputed at the next delivery.
    void setOnValue(double value) { _onValue = value; }
    void setOffValue(double value) { _offValue = value; }
    double getOnValue() const { return _onValue; }
    double getOffValue() const { return _offValue; }

    /// Does nothing: the lit look comes only from the unit's value (setActive).
    void setHighlighted(bool highlighted) override;

private:
    double _offValue;
    double _onValue;
};
