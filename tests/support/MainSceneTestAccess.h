// The tests' view of the main scene's own state: what the scene keeps to itself (its bindings, its
// preset, its pending keys) and the few values a test sets up without a unit (a signal chain, the
// screen help returns to, a panel index of a screen made loose).
#pragma once

#include "shell/MainScene.h"

struct MainSceneTestAccess {
    explicit MainSceneTestAccess(MainScene& scene)
        : signalChain(scene.signalChain),
          configReport(scene.configReport),
          savedScreen(scene.savedScreen),
          currentPanelIndex(scene.currentPanelIndex),
          backRequested(scene.backRequested),
          homeRequested(scene.homeRequested),
          configStringSV(scene.configStringSV),
          wizardStateSV(scene.wizardStateSV),
          wizardExitSV(scene.wizardExitSV),
          wizardExit(scene.wizardExit),
          wizardEventSV(scene.wizardEventSV),
          currentPresetSV(scene.currentPresetSV),
          presetNumber(scene.presetNumber),
          changedSV(scene.changedSV),
          presetChanged(scene.presetChanged),
          presetNameSV(scene.presetNameSV),
          presetName(scene.presetName),
          resubscribeRequested(scene.resubscribeRequested) {}

    SignalChain& signalChain;
    std::string& configReport;
    int& savedScreen;
    int& currentPanelIndex;
    bool& backRequested;
    bool& homeRequested;
    std::unique_ptr<OV4GuiSVString>& configStringSV;
    std::unique_ptr<OV4GuiSVString>& wizardStateSV;
    std::unique_ptr<OV4GuiSVString>& wizardExitSV;
    bool& wizardExit;
    std::unique_ptr<OV4GuiSVString>& wizardEventSV;
    std::unique_ptr<OV4GuiSVUnits<int>>& currentPresetSV;
    int& presetNumber;
    std::unique_ptr<OV4GuiSVString>& changedSV;
    bool& presetChanged;
    std::unique_ptr<OV4GuiSVString>& presetNameSV;
    std::string& presetName;
    bool& resubscribeRequested;
};
