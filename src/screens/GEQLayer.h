// GEQLayer: screen 9, one of the unit's graphic equalisers on a GEQGraph.
//
// Which equaliser follows the panel index the scene was asked for: 1 "StereoGEQ", 2 "LeftGEQ",
// 3 "RightGEQ"; any other index fails the load. The graph binds the band gains itself and the
// panel binds the on/off button. The screen switches the graph's draw mode with "DrawButton",
// writes the quick curves (flat, smile, bass boost) through the graph's band bindings, puts back
// with "QuickCurveRestore" the gains from before the first quick curve of the visit, and keeps the
// buttons lit. The draw mode outlives the screen: the next graphic-EQ screen starts in the mode
// chosen last. Made by the scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shell/ControlLayer.h"

class GEQLayer : public ControlLayer {
public:
    /// Button tags: positions in buttonNames.
    enum Tag : int {
        TAG_QUICK_CURVE_FLAT = 0,
        TAG_QUICK_CURVE_SMILE = 1,
        TAG_QUICK_CURVE_BASS_BOOST = 2,
        TAG_QUICK_CURVE_RESTORE = 3,
        TAG_DRAW = 4,
        TAG_ON_OFF = 5,
    };
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static GEQLayer* create();

    // --- What the screen is (by the scene's current panel index) ---
    /// "Graphic EQ Stereo", "Graphic EQ Left" or "Graphic EQ Right"; throws OV4::OV4Exception
    /// "Unknown GEQ layer menu sub state" for another index.
    const char* getDisplayName() override;
    /// "GEQ".
    const char* getPanelName() override;
    /// "StereoGEQ", "LeftGEQ" or "RightGEQ"; throws like getDisplayName.
    std::string getContext() const override;

    // --- Per frame ---
    /// Lights quick-curve button 0, 1 or 2 exactly when it is the active one (none is).
    void update(float dt) override;

    // --- Buttons ---
    /// When the component buttonNames[tag] is an RZ4ControlButton: gives it the tag and adds the
    /// action for touch-up-inside. A missing component or another kind is skipped.
    void hookUpButton(int tag, fw::SEL_CCControlHandler action);
    /// "DrawButton" toggles draw mode; a quick curve writes its gains and becomes the lit one;
    /// "QuickCurveRestore" writes back the gains kept before the visit's first quick curve and
    /// unlights them (nothing before one); "OnOffButton" does nothing here.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// Writes the 31 gains through the graph's band bindings, first keeping the unit's current
    /// gains for Restore when this is the visit's first quick curve; lights curve `tag`. Nothing
    /// without a GEQGraph "graph".
    void applyQuickCurve(int tag);
    /// Writes back the kept gains and unlights the quick curves; nothing before a quick curve.
    void restoreCurve();
    /// Sets the graph's draw mode (when there is a GEQGraph "graph"), remembers it for the next
    /// screen and lights "DrawButton" while it is on.
    void setDrawMode(bool on);
    /// Sets the button's selected state when it is an RZ4ControlButton whose state differs.
    void lightButton(int tag, bool on);

    /// The draw mode chosen last, by any graphic-EQ screen.
    static bool drawModeOn();

    using Gains = std::array<float, 31>;
    /// The quick curves' gains in dB, band 0 (20 Hz) first, by tag (Flat, Smile, BassBoost): flat
    /// is 0 dB everywhere, the smile lifts both ends over the middle, the bass boost the low bands
    /// over the high ones. All lie within the unit's ±12 dB.
    static const std::array<Gains, 3> quickCurves;

    std::vector<std::string> buttonNames;  ///< component ids by tag; filled by onLoad
    int activeQuickCurve = -1;             ///< 0 Flat, 1 Smile, 2 BassBoost lit; else none
    bool hasRestoreGains = false;          ///< a quick curve was written on this visit
    Gains restoreGains{};                  ///< the unit's gains before the visit's first quick curve

protected:
    /// Names the buttons, forgets any kept gains and turns touch on.
    void onLoad() override;
    /// Hooks up the six buttons and restores the last draw mode.
    void onShowPanel(int panel) override;
};
