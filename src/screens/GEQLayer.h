// GEQLayer: screen 9, one of the unit's graphic equalisers on a GEQGraph.
//
// Which equaliser follows the panel index the scene was asked for: 1 "StereoGEQ", 2 "LeftGEQ",
// 3 "RightGEQ"; any other index fails the load. The graph binds the band gains itself and the
// panel binds the on/off button. The screen switches the graph's draw mode with "DrawButton",
// writes the quick curves (flat, smile, bass boost) through the graph's band bindings, puts back
// with "QuickCurveRestore" the gains the unit held just before the latest run of quick curves
// (QuickCurveRun; kept across visits while the unit stays connected), lights a quick curve whenever
// the bands hold it and keeps Restore active only while it has something to put back. The draw
// mode outlives the screen: the next graphic-EQ screen starts in the mode chosen last. Made by the
// scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphs/GEQGraph.h"
#include "screens/QuickCurveRun.h"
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
    /// Brings the graph's gains to the mirror's; once it has every band's gain from the unit:
    /// follows them (a hand edit ends the run) and takes as active the curve they hold, pressed in
    /// this run or not. Then lights quick-curve button 0, 1 or 2 exactly when it is the active one,
    /// and shows Restore active only while it has gains to put back.
    void update(float dt) override;

    // --- Buttons ---
    /// When the component buttonNames[tag] is an RZ4ControlButton: gives it the tag and adds the
    /// action for touch-up-inside. A missing component or another kind is skipped.
    void hookUpButton(int tag, fw::SEL_CCControlHandler action);
    /// "DrawButton" toggles draw mode; a quick curve runs applyQuickCurve, "QuickCurveRestore"
    /// restoreCurve; "OnOffButton" does nothing here.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// Writes the curve's gains through the graph's band bindings; the first curve of a run first
    /// keeps the unit's gains for Restore. Nothing without a GEQGraph "graph" or before the unit
    /// has reported every band (the gains to keep are not known yet).
    void applyQuickCurve(int tag);
    /// Writes back the gains kept before the latest run and forgets them, ending the run; nothing
    /// when none are kept or before the bands take writes.
    void restoreCurve();
    /// Sets the graph's draw mode (when there is a GEQGraph "graph"), remembers it for the next
    /// screen and lights "DrawButton" while it is on.
    void setDrawMode(bool on);
    /// Sets the button's selected state when it is an RZ4ControlButton whose state differs.
    void lightButton(int tag, bool on);

    /// The draw mode chosen last, by any graphic-EQ screen.
    static bool drawModeOn();

    using Gains = std::array<float, GEQGraph::kBandCount>;
    /// The quick curves' gains in dB, band 0 (20 Hz) first, by tag (Flat, Smile, BassBoost): flat
    /// is 0 dB everywhere, the smile lifts both ends over the middle, the bass boost the low bands
    /// over the high ones. All lie within the unit's ±12 dB.
    static const std::array<Gains, 3> quickCurves;

    std::vector<std::string> buttonNames;  ///< component ids by tag; filled by onLoad
    int activeQuickCurve = -1;             ///< 0 Flat, 1 Smile, 2 BassBoost lit; else none
    /// The run of quick curves on this equaliser (its record outlives the screen); made by onLoad.
    std::unique_ptr<QuickCurveRun> quickCurveRun;

protected:
    /// Names the buttons, takes up the equaliser's run of quick curves and turns touch on.
    void onLoad() override;
    /// Hooks up the six buttons and restores the last draw mode.
    void onShowPanel(int panel) override;

private:
    /// The graph's gains into `out` once the unit has answered every band's subscription (so the
    /// bands take writes) and reported it; false before, or without a GEQGraph "graph".
    bool reportedGains(QuickCurveRun::Gains& out) const;
    /// First brings the graph's shown gains to the mirror's (GEQGraph::takeMirroredGains), then
    /// reportedGains.
    bool takeReportedGains(QuickCurveRun::Gains& out);
    /// "QuickCurveRestore" enabled exactly while there are gains to put back and the bands take
    /// them (`bandsReady`: reportedGains succeeded).
    void showRestoreActive(bool bandsReady);
};
