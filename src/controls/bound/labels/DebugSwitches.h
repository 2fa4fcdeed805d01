// DebugSwitches: the static debugging modes kept beside the bound layer.
//
// One of them, the info-label mode (_debugMode), decides what the info labels show; it starts at 2
// and nothing in the application changes it. GUI thread only.
#pragma once

#include <map>
#include <string>

class OV4GuiControl;  // the control that took the focus

namespace fw {
namespace extension {
class CCControlButton;  // a debug button
}
}  // namespace fw

class DebugSwitches {
public:
    /// Un-highlights the debug button "SEL" when there is one and ends the select mode (0). The
    /// control is not used.
    static void setFocused(OV4GuiControl& control);
    /// Toggles the error simulation; returns the new state.
    static bool cycleSimulateErrors();
    /// Select mode 0, 1, 0, ...; returns the new mode.
    static int cycleSelect();
    /// Info-label mode 2, 0, 1, 2, ...; returns the new mode.
    static int cycleDebugMode();

    /// Debug buttons by name (not owned).
    static std::map<std::string, fw::extension::CCControlButton*> _debugButtons;
    static int _mode;             ///< select mode, 0 at start
    static bool _simulateErrors;  ///< false at start
    static int _debugMode;        ///< the info-label mode, 2 at start
};
