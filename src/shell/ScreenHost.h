// ScreenHost: what screens, graphs, the wizard and the application ask of the scene that shows
// them.
//
// The back and menu keys reach the shown screen (ControlLayer); it hands them to its parent when
// the parent is a ScreenHost, and the main scene turns them into its back and home requests for
// the next frame. Everyone else reaches the one scene through current(): screens are never switched
// directly, a request is remembered and the scene's next update switches. The unit's signal chain,
// derived by the scene from the configuration string, is read here and written by the scene only.
// GUI thread only.
#pragma once

#include <string>

#include "formats/config/KovWizardGuiHelper.h"

class ControlLayer;  // the base of every screen

/// The connected unit's signal chain as its configuration string describes it; everything 0 (and
/// the model empty) while no unit has reported one.
struct SignalChain {
    KovWizardGuiHelper wizardHelper;    ///< the parsed configuration string
    int geqMode = 0;                    ///< 1: "StereoGEQ" exists, 2: it does not, 0: unknown
    int mixerMode = 0;                  ///< 1: "StereoMixer" exists, 2: it does not, 0: unknown
    int crossoverConfig = 0;            ///< 1, 3, 5: one to three bands; 2, 4: with a mono sub
    int outputPeqTypes[3] = {0, 0, 0};  ///< PEQ type of the High, Mid and Low output PEQs
};

class ScreenHost {
public:
    virtual ~ScreenHost() = default;

    /// The main scene; null before it is made and after it is destroyed.
    static ScreenHost* current();

    // --- Keys of the shown screen ---
    /// The back key was pressed on the shown screen.
    virtual void requestBack() = 0;
    /// The menu key was pressed on the shown screen.
    virtual void requestHome() = 0;

    // --- Requests, performed by the next update ---
    /// Asks for a screen; its panel index stays as last asked for.
    virtual void requestScreen(int screenId) = 0;
    /// Asks for a screen in the variant panelIndex.
    virtual void requestScreen(int screenId, int panelIndex) = 0;
    /// Asks for a wizard sub-state; it shows when the wizard screen is (or is asked to be) shown.
    virtual void requestWizardState(int wizardState) = 0;

    // --- What is shown ---
    /// The id of the screen shown (0: none).
    virtual int getCurrentScreen() const = 0;
    /// The variant of the screen shown.
    virtual int getCurrentPanelIndex() const = 0;
    /// The wizard sub-state shown; only meaningful on the wizard screen.
    virtual int getCurrentWizardState() const = 0;
    /// The wizard sub-state asked for.
    virtual int getRequestedWizardState() const = 0;
    /// The screen object shown; null without one.
    virtual ControlLayer* getCurrentLayer() const = 0;
    /// The screen and wizard sub-state that leaving help returns to.
    virtual int getSavedScreen() const = 0;
    virtual int getSavedWizardState() const = 0;

    // --- The unit ---
    /// The signal chain of the connected unit.
    virtual SignalChain const& getSignalChain() const = 0;
    /// Locks or unlocks the menu bar until the next screen switch decides it again.
    virtual void lockMenuBar(bool locked) = 0;
    /// The unit is logged in: bind it and go to the home screen.
    virtual void onConnect() = 0;
    /// Writes to the unit's wizard (nothing while no unit is bound).
    virtual void setWizardStateSV(std::string state) = 0;
    virtual void setWizardEventNext() = 0;
    virtual void setWizardEventPrevious() = 0;
    virtual void setWizardEventCancel() = 0;
};
