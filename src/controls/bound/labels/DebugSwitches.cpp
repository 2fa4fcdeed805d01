/*
 * Keeps the debug modes as static state shared by the whole program; the cycle functions advance
 * them, and a focus change resets the select mode.
 */
#include "controls/bound/labels/DebugSwitches.h"

#include "framework/model/extension/CCControlButton.h"

std::map<std::string, fw::extension::CCControlButton*> DebugSwitches::_debugButtons;
int DebugSwitches::_mode = 0;
bool DebugSwitches::_simulateErrors = false;
int DebugSwitches::_debugMode = 2;

void DebugSwitches::setFocused(OV4GuiControl&) {
    // find does not insert, so a missing button leaves the map unchanged.
    auto it = _debugButtons.find("SEL");
    if (it != _debugButtons.end() && it->second) it->second->setHighlighted(false);
    _mode = 0;
}

bool DebugSwitches::cycleSimulateErrors() {
    _simulateErrors = !_simulateErrors;
    return _simulateErrors;
}

int DebugSwitches::cycleSelect() {
    _mode = _mode <= 0 ? _mode + 1 : 0;
    return _mode;
}

int DebugSwitches::cycleDebugMode() {
    _debugMode = _debugMode < 2 ? _debugMode + 1 : 0;
    return _debugMode;
}
