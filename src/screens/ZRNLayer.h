// ZRNLayer: screen 10, the unit's feedback suppression on a ZRNGraph.
//
// The graph binds its notch filters itself; the screen shows the unit's filter mode in its title
// ("Zerran ( <mode> mode )") and writes "1" to ClearLive or ClearAll of "Zrn" when
// "ClearLiveButton" or "ClearAllButton" is pressed. Everything it does follows reports and presses;
// it schedules no update. Made by the scene's switcher (create), owned by the scene graph. GUI
// thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/model/extension/CCControl.h"
#include "shell/ControlLayer.h"

class OV4GuiSVString;  // the filter mode's binding

class ZRNLayer : public ControlLayer {
public:
    /// Button tags.
    enum Tag : int {
        TAG_CLEAR_LIVE = 1,
        TAG_CLEAR_ALL = 2,
    };

    ZRNLayer();
    ~ZRNLayer() override;

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static ZRNLayer* create();

    const char* getDisplayName() override { return "Zerran"; }
    const char* getPanelName() override { return "ZRN"; }
    std::string getContext() const override { return "Zrn"; }

    /// The pressed button's clear request; other tags do nothing.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// Sets the "title" label to the display name with the mode.
    void onModeChanged(std::string const& mode);

    /// The binding of the unit's filter mode; null until loaded.
    std::unique_ptr<OV4GuiSVString> modeControl;

protected:
    /// Touch on (the page dots), the filter mode's binding, the two buttons.
    void onLoad() override;
    /// Lets go of the filter mode's binding, so no report reaches the next screen's title.
    void onUnload() override;

private:
    /// Tags the button of that id and gives it the action; nothing when it is missing or no
    /// RZ4ControlButton.
    void hookUpButton(std::string const& id, int tag, fw::SEL_CCControlHandler action);
};
