// LimiterLayer: screen 18, one of the unit's three output limiters ("High Outputs Limiter", "Mid …",
// "Low …", by the scene's panel index 1 to 3) on two alike transfer-curve graphs with a threshold
// meter. The panel binds the limiter's other controls itself under the screen's context; the screen
// binds both graphs and drives the meter. Made by the scene's switcher (create), owned by the scene
// graph. GUI thread only.
#pragma once

#include <string>

#include "screens/ThresholdMeter.h"
#include "shell/ControlLayer.h"

class LimiterLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 0.1f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static LimiterLayer* create();

    /// "Limiter High Output", "Limiter Mid Output" or "Limiter Low Output"; the first for an index
    /// without a limiter.
    const char* getDisplayName() override;
    /// "Limiter".
    const char* getPanelName() override;
    /// The limiter object; throws OV4::OV4Exception "Unknown limiter layer menu sub state" for an
    /// index without one, so no screen is built.
    std::string getContext() const override;

    ThresholdMeter thresholdMeter;

protected:
    /// Binds both graphs ("graph" and "readOnlyGraph", when they are LimiterGraphs) and the meter,
    /// and turns touch on.
    void onLoad() override;
    /// Ends the meter's binding.
    void onUnload() override;
};
