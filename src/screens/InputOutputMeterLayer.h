// InputOutputMeterLayer: screen 7, the input and output meters ("IOMeters").
//
// The panel binds the level meters and the per-output mute buttons itself. The screen adds the
// two inputs' clip lights, a four-state light per channel of each output band driven by that band's
// limiter ("ThresholdMeter": 0 green, 1 yellow, 2 red, 3 off), "MuteAll", which mutes all six
// outputs and never unmutes, and the mutes on the output level meters: a muted output's meter is a
// full grey bar whatever its level, as the menu bar's mini meter shows it. Made by the scene's
// switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "controls/binding/OV4GuiSVUnits.h"
#include "shell/ControlLayer.h"

class RZ4ControlButton;
class RZ4Meter;

namespace fw {
class CCLayerColor;
class CCObject;
namespace extension {
class CCScale9Sprite;
}
}  // namespace fw

class InputOutputMeterLayer : public ControlLayer {
public:
    static constexpr int kTouchPriority = 1;

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static InputOutputMeterLayer* create();
    ~InputOutputMeterLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;  ///< "IOMeters"
    const char* getPanelName() override;    ///< "IOMeters"

    // --- The unit's meters (values clamped: clip 0..1, lights 0..3) ---
    void updateLeftInputClip(int value);
    void updateRightInputClip(int value);
    void updateLowOutTh(int value);
    void updateMidOutTh(int value);
    void updateHighOutTh(int value);

    // --- Mute all ---
    /// Only for "MuteAll": writes 1 to each of the six mutes (each only while its binding is
    /// enabled and bound).
    void handleMuteAllButton(fw::CCObject* sender, unsigned int event);

    /// Targeted at priority 1, swallowing what it claims.
    void registerWithTouchDispatcher() override;

    // --- Components (the panel's; absent ones are null entries) and bindings ---
    using Images = std::vector<fw::extension::CCScale9Sprite*>;
    Images leftClipSprites, rightClipSprites;  ///< Off, On
    Images lowLeftLeds, lowRightLeds, midLeftLeds, midRightLeds, highLeftLeds,
        highRightLeds;                                               ///< Green, Yellow, Red, Off
    std::vector<std::unique_ptr<OV4GuiSVUnits<int>>> meterControls;  ///< clips left, right; Low, Mid, High
    std::vector<std::unique_ptr<OV4GuiSVUnits<bool>>> muteControls;  ///< in kMutes order
    std::array<bool, 6> muteStates{};                                ///< the unit's mutes, same order
    RZ4ControlButton* muteAllButton = nullptr;
    /// The output level meters ("LowLeftOutputMeter" ...), in kMutes order; null when absent.
    std::vector<RZ4Meter*> outputMeters;
    /// Per output meter, the grey bar over it that shows while the output is muted (a child of the
    /// meter; null without a meter).
    std::vector<fw::CCLayerColor*> muteCovers;
    /// The grey of a muted output, the mini meter's.
    static constexpr unsigned char kMutedGrey = 117;
    /// Shows or hides output i's grey bar by muteStates[i].
    void showMute(size_t i);

    /// The six mutes of "OutputGains".
    static const char* const kMutes[6];

protected:
    /// Finds the images and the button and makes the bindings (the images first, so a value the
    /// mirror already holds shows).
    void onLoad() override;
    /// Ends every binding: nothing of them reaches the screen once it is leaving.
    void onUnload() override;

private:
    Images lookUp(std::vector<std::string> const& ids) const;
    Images lookUpLeds(const char* band, const char* channel) const;
    static void showOne(Images const& images, int index);
    void showBand(Images const& left, Images const& right, int value);
};
