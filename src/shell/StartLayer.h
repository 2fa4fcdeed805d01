// StartLayer: screen 1, the first screen after start-up.
//
// Shows the panel "Start" with two buttons: "WatchAppDemo" opens the demonstration video in the
// user's browser (UrlLauncher), or says in a message box that no web browser could be started;
// "SearchForDevices" asks the main scene for the discovery screen. When the settings cannot be
// saved (an unwritable or read-only home), the first start screen of the run says so, with the
// path and the reason, in a line under the buttons.
// Either button may be missing from the panel; the other still works. Made by the main scene's
// switcher and owned by the scene; GUI thread only.
#pragma once

#include "framework/model/base/CCObject.h"
#include "shell/ControlLayer.h"

class RZ4MessageBox;  // says that no browser could be started
namespace fw {
class CCLabelBMFont;  // the notice that settings cannot be saved
}

class StartLayer : public ControlLayer {
public:
    /// Button tags.
    enum : int {
        TAG_WATCH_APP_DEMO = 1,
        TAG_SEARCH_FOR_DEVICES = 2,
    };
    /// The page of the demonstration video.
    static const char* const kDemoVideoUrl;
    /// Shown when nothing could be started to open the video, over kNoBrowserCause and the video's
    /// address, which the user can then open by hand.
    static const char* const kNoBrowserText;
    static const char* const kNoBrowserCause;

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static StartLayer* create();

    // --- What the screen is ---
    const char* getDisplayName() override;  ///< "Start"
    const char* getPanelName() override;    ///< "Start"

    // --- Buttons ---
    /// When the component `id` is an RZ4ControlButton: gives it the tag and adds `handler`, with
    /// this screen as target, for touch-up-inside. A missing id or another component is skipped.
    void hookUpButton(char const* id, int tag, fw::SEL_CCControlHandler handler);
    /// Both buttons' action: tag 2 requests the discovery screen, tag 1 opens the video (or shows
    /// kNoBrowserText with the address until the user acts), any other tag does nothing.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// Nothing: the start screen has nowhere to go back to.
    void backPressed(fw::CCObject* sender, unsigned int event);

    // --- Per frame and touches (the buttons take their own touches) ---
    void update(float dt) override;
    float updateInterval() const override;
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchCancelled(fw::CCTouch* touch, fw::CCEvent* event) override;

    /// The screen's message box; null before loading.
    RZ4MessageBox* getMessageBox() const { return _messageBox; }
    /// The notice that settings cannot be saved; null when they can, or when told already.
    fw::CCLabelBMFont* getCannotSaveNotice() const { return _notice; }

protected:
    /// Enables touches, hooks up both buttons and adds the message box.
    void onLoad() override;

private:
    void showCannotSaveNotice();

    RZ4MessageBox* _messageBox = nullptr;  ///< child
    fw::CCLabelBMFont* _notice = nullptr;  ///< child
};
