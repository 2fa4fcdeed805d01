// OV4ButtonBump: a button that asks the unit to step a state variable by a fixed amount.
//
// Bound to the percent aspect, but each touch-down sends one bump of the step aspect with the
// amount, which the unit applies. It never shows the value and keeps the ordinary touch highlight.
// Made autoreleased; the scene graph owns it. GUI thread only.
#pragma once

#include "controls/bound/OV4ButtonBase.h"

class OV4ButtonBump : public OV4ButtonBase {
public:
    // --- Creation (autoreleased and bound; null when the framework refuses the label) ---
    static OV4ButtonBump* create(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                                 Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                 double amount);
    /// The same with an empty TTF label.
    static OV4ButtonBump* create(fw::extension::CCScale9Sprite* background,
                                 Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                 double amount);
    /// Initialises and binds a button made with `new` (its own initialiser, then the percent adapter).
    bool init(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
              Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);
    using OV4ButtonBase::init;

    explicit OV4ButtonBump(double amount) : _amount(amount) {}

    // --- Values ---
    /// Does nothing: the button shows no value.
    void updateControl(float const& value) override;
    /// One step bump by the amount, when the control is enabled and bound.
    void handleSwitch(fw::CCObject* sender, unsigned int controlEvent) override;
    /// Writes the value when the control is enabled and bound.
    virtual void setValue(float value);
    double getAmount() const { return _amount; }

private:
    double _amount;
};
