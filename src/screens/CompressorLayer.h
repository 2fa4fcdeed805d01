// CompressorLayer: screen 14, the unit's compressor (object "Compressor") on its transfer-curve
// graph with a threshold meter. The panel binds the compressor's buttons, sliders and labels itself;
// the screen binds the graph and drives the meter. Made by the scene's switcher (create), owned by
// the scene graph. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "screens/ThresholdMeter.h"
#include "shell/ControlLayer.h"

class CompressorLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static CompressorLayer* create();

    /// "Compressor" each.
    const char* getDisplayName() override;
    const char* getPanelName() override;
    std::string getContext() const override;

    /// Binds the graph ("graph", when it is a CompressorGraph) and the threshold meter.
    void hookUpSVsWithUIControls();

    std::vector<std::string> buttonNames;  ///< the panel's button ids; filled by onLoad
    std::vector<std::string> sliderNames;
    std::vector<std::string> labelNames;
    ThresholdMeter thresholdMeter;

protected:
    /// Names the components, binds and turns touch on.
    void onLoad() override;
    /// Ends the meter's binding.
    void onUnload() override;
};
