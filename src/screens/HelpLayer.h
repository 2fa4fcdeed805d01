// HelpLayer: screen 4, one help picture for the screen the user came from, and a back button that
// returns there.
//
// The scene saves the screen being left (and its wizard sub-state) when it switches to help; the
// screen picks its picture from them (pictureFor) and hands them back as the request when the back
// button is released. It claims no touch of its own, so every touch goes on to the panel's button.
// Made by the scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <string>

#include "shell/ControlLayer.h"

namespace fw {
class CCObject;
}

class HelpLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 0.02f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static HelpLayer* create();
    /// Unlocks the menu bar while the scene is still there (it is not while the scene itself is
    /// being destroyed with help shown).
    ~HelpLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;  ///< "Help"
    const char* getPanelName() override;    ///< "Help"

    // --- Pictures ---
    /// The picture file for help opened from `savedScreen` (with the wizard's `savedWizardState`
    /// for screen 20); null when the panel's own picture stays.
    static const char* pictureFor(int savedScreen, int savedWizardState);

    // --- Input ---
    /// Only while help is the scene's current screen: requests the saved screen and wizard sub-state.
    void backPressed(fw::CCObject* sender, unsigned int event);
    /// Never claims a touch.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchCancelled(fw::CCTouch* touch, fw::CCEvent* event) override;

    /// Nothing.
    void update(float dt) override;

protected:
    /// Turns touch on, attaches the back button and shows the picture for the saved screen in
    /// "HelpImage".
    void onLoad() override;
};
