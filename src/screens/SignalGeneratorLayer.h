// SignalGeneratorLayer: screen 12, the unit's signal generator ("SignalGenerator").
//
// The screen is its panel: the panel "SignalGenerator" binds every control (on/off, type, level,
// frequency) through the context "SignalGenerator", so the class adds no controls or bindings of
// its own. Made by the scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <string>

#include "shell/ControlLayer.h"

class SignalGeneratorLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static SignalGeneratorLayer* create();

    // --- What the screen is ---
    const char* getDisplayName() override;    ///< "Signal Generator"
    const char* getPanelName() override;      ///< "SignalGenerator"
    std::string getContext() const override;  ///< "SignalGenerator"

    /// Nothing: the bound controls follow the unit themselves.
    void update(float dt) override;

protected:
    /// Turns touch on.
    void onLoad() override;
};
