// PEQLayer: screens 8 (the room equaliser) and 17 (the High, Mid and Low output equalisers), one
// eight-band parametric equaliser on a PEQGraph.
//
// Which equaliser follows the panel index the scene was asked for: 1–3 the "… Outputs PEQ" objects
// on the "PEQ" panel, 4 "RoomEQ" on the "AutoEQ" panel; any other index fails the load. The graph
// binds every band itself; the screen keeps the band buttons lit for the graph's selected band,
// rebinds the panel's band controls (frequency, gain, shape, Q or slope) to that band, switches the
// graph's measurement curves, flattens the eight gains and puts them back ("FlatRestoreButton",
// lit only while the bands are flat with gains kept to put back; the kept gains outlive the
// screen while the unit stays connected) and starts the unit's AutoEQ wizard. Made by the scene's switcher
// (create), owned by the scene graph. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphs/PEQGraph.h"
#include "screens/QuickCurveRun.h"
#include "shell/ControlLayer.h"

template <typename T>
class OV4GuiSVUnits;

class PEQLayer : public ControlLayer {
public:
    /// Button tags: positions in componentNames.
    enum Tag : int {
        TAG_BAND_1 = 0,
        TAG_BAND_8 = 7,
        TAG_TYPE_BELL = 8,
        TAG_FLAT_RESTORE = 11,
        TAG_ON_OFF = 12,
        TAG_RUN_WIZARD = 19,
        TAG_RESULT = 20,
        TAG_RESPONSE = 21,
        TAG_TARGET = 22,
        TAG_ROOM = 23,
        TAG_COUNT = 24,
    };
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }

    PEQLayer();
    ~PEQLayer() override;

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static PEQLayer* create();

    // --- What the screen is (by the scene's current panel index) ---
    /// "High Output Parametric EQ", "Mid …", "Low …" or "AutoEQ"; throws OV4::OV4Exception "Unknown
    /// PEQ layer menu sub state" for another index.
    const char* getDisplayName() override;
    /// "AutoEQ" for the room equaliser, else "PEQ".
    const char* getPanelName() override;
    /// The equaliser object; throws like getDisplayName.
    std::string getContext() const override;

    // --- Per frame ---
    /// Rebinds the band controls when due, follows the graph's selected band (lighting its button
    /// at once, rebinding on the next update) and mirrors the display switches on their buttons.
    void update(float dt) override;

    // --- Buttons ---
    /// When componentNames[tag] is an RZ4ControlButton: gives it the tag and adds the action for
    /// touch-up-inside.
    void hookUpButton(int tag, fw::SEL_CCControlHandler action);
    /// Band buttons select the band; "RunWizard" starts the AutoEQ wizard; the display buttons
    /// toggle the graph's curves; "FlatRestoreButton" runs flatRestore. Other buttons act through
    /// their own bindings.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// While the button is lit (flatRestoreLit): sends the kept gains back. Otherwise flattens:
    /// keeps the eight gains the unit reported (unless this continues a flatten not yet reported
    /// back) and sends 0 dB for each. Nothing without a graph or before every band's gain arrived.
    void flatRestore();
    /// Whether "FlatRestoreButton" is lit: the bands hold the flat of a run, with gains kept to
    /// put back. A band moved by hand after the flat ends the run, so the next press flattens.
    bool flatRestoreLit();

    // --- Band controls ---
    /// Binds the frequency, gain and shape controls to band boundBand + 1, follows its Type for the
    /// width controls and tints the sliders in the band's colour.
    void drawBandControls();
    /// The width controls on the band's "Q" (Type 0) or "Slope" (any other Type).
    void subscribeQSlope(int type);
    /// Preset\<context>\Band_<band>_<name> on the connected unit.
    Tarnhollow::NetPath getSVPath(int band, std::string const& name) const;

    std::unique_ptr<OV4GuiSVUnits<int>> typeControl;  ///< the bound band's Type
    bool rebindPending = false;
    PEQGraph* graph = nullptr;
    std::vector<std::string> componentNames;  ///< component ids by tag; filled by onLoad
    int boundBand = -1;                       ///< 0-based; -1 until the next update
    /// The run of flattens on this equaliser (its record outlives the screen); made by onLoad.
    std::unique_ptr<QuickCurveRun> flatRun;

protected:
    void onLoad() override;
    /// Deletes the Type binding.
    void onUnload() override;
    void onShowPanel(int panel) override;

private:
    /// The graph component, or null.
    PEQGraph* findGraph() const;
    /// "Button1" to "Button8" selected exactly for boundBand.
    void lightBandButtons();
    /// The graph's eight gains into `out` once the unit has answered each gain's subscription
    /// (so they take writes) and reported it; false before, or without a graph.
    bool reportedGains(QuickCurveRun::Gains& out) const;
};
