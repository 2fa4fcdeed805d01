// SubHarmonicSynthLayer: screen 13, the unit's sub-harmonic synthesiser ("SubharmonicSynth").
//
// The panel "SubharmonicSynth" binds three sliders and the on/off button "EnableButton" through the
// context "SubharmonicSynth". The screen adds one rule: the sliders can be used only while the
// synthesiser is on. It binds the switch's text itself and enables or disables the sliders by it;
// because a slider enables itself whenever its own state variable is reported enabled or present
// (possibly after the switch's "Off", or at a resubscription), the update puts an "Off" back every
// 0.02 s. Made by the scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "shell/ControlLayer.h"

class OV4Button;       // the on/off button
class OV4GuiSVString;  // the switch's text binding
class OV4Slider;       // a bound slider

namespace fw {
class CCString;
}

class SubHarmonicSynthLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 0.02f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static SubHarmonicSynthLayer* create();
    /// Makes the button titles "On" and "Off".
    SubHarmonicSynthLayer();
    /// Deletes the switch binding before the panels go, and releases the titles.
    ~SubHarmonicSynthLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;    ///< "Subharmonic Synth"
    const char* getPanelName() override;      ///< "SubharmonicSynth"
    std::string getContext() const override;  ///< "SubharmonicSynth"

    // --- The switch ---
    /// The switch binding's function: "On" enables the three sliders, "Off" disables them, any
    /// other text changes nothing. Absent sliders are passed over.
    void buttonCallback(std::string value);
    /// Keeps the switch last: while it reads "Off", a slider that enabled itself is disabled again.
    void update(float dt) override;

    // --- Components (not owned; null until onLoad, or when absent or of another kind) ---
    OV4Button* enableButton = nullptr;
    OV4Slider* subHarmonicsSlider = nullptr;
    OV4Slider* shs2436Slider = nullptr;
    OV4Slider* shs3656Slider = nullptr;

protected:
    /// Finds the components; with the button, rebinds it to the switch, binds the switch's text and
    /// sets the titles "Off" (normal) and "On" (highlighted). Turns touch on.
    void onLoad() override;
    /// Ends the switch binding: nothing of it reaches the screen once it is leaving.
    void onUnload() override;

private:
    std::array<OV4Slider*, 3> sliders() const;

    fw::CCString* onTitle = nullptr;   ///< retained
    fw::CCString* offTitle = nullptr;  ///< retained
    std::unique_ptr<OV4GuiSVString> enableBinding;
    std::string switchText;  ///< the switch's last text
};
