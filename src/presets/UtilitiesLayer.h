// UtilitiesLayer: screen 5, the utilities: the connected unit's address, name and firmware version
// and the application's version; a firmware update (check, download, upload) with its progress
// meter and status labels; the check-at-connect switch; the proxy settings; and a hidden switch of
// the download store's test mode (fifteen taps on the firmware title).
//
// Built from the panel "Utilities"; a component the panel lacks is skipped wherever it is used. The
// update runs through the firmware service, whose reports reach this screen as a listener on the GUI
// thread (the scene's drain); the screen's update, every 0.02 s, acts on them by phase. While an
// update runs the menu bar is locked. Until the first byte of the upload reaches the unit (while it
// connects and logs in), "Cancel" (or Escape) stops the update and brings the screen back; once a
// byte went, the upload and the reading back of the unit's copy run to their end, the label saying
// which of the two the meter shows. Made by the main scene each time the screen shows; GUI thread
// only.
#pragma once

#include <memory>
#include <string>

#include "framework/model/base/ccCreate.h"
#include "shell/ControlLayer.h"
#include "shell/FirmwareService.h"
#include "shell/FirmwareUpdateListener.h"

class RZ4ControlButton;
class RZ4Meter;
class RZ4MessageBox;
class RZ4TextBox;
class RefusedEntry;
namespace fw {
class CCLabelBMFont;
class CCObject;
namespace extension {
class CCScale9Sprite;
}
}  // namespace fw

class UtilitiesLayer : public ControlLayer, public FirmwareUpdateListener {
public:
    /// The application's version as the screen shows it.
    static const char* const kApplicationVersion;
    /// Taps on the firmware title that switch the test mode; the countdown shows from the fifth.
    static constexpr int kTestModeTaps = 15;
    static constexpr int kCountdownFrom = 5;
    /// Tag of the screen's move out of the keyboard's way.
    static constexpr int kMoveActionTag = 1;

    /// Why `typed` cannot be saved as the proxy port, or the empty text when it can (empty: no port
    /// given). It names what could not be read, as every number box does ("\".\" is not part of a
    /// whole number" for "8.5"), or the number that lies outside the range ("70000 is not a port"),
    /// then kPortRule.
    static std::string portRefusal(std::string const& typed);
    static constexpr const char* kPortRule = "The proxy port must be a number from 1 to 65535";

    /// Proxy component tags.
    enum : int {
        TAG_PROXY_ENABLE = 1,
        TAG_PROXY_IP = 2,
        TAG_PROXY_PORT = 3,
        TAG_PROXY_AUTHENTICATION = 4,
        TAG_PROXY_USER = 5,
        TAG_PROXY_PASSWORD = 6,
    };
    /// Screen phases (those of the firmware update the screen follows).
    enum : int { PHASE_IDLE = 0, PHASE_CHECKING = 1, PHASE_DOWNLOADING = 3, PHASE_UPLOADING = 4 };

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static UtilitiesLayer* create();
    /// Unlocks the menu bar and leaves the firmware service's listeners.
    ~UtilitiesLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;  ///< "Utilities"
    const char* getPanelName() override;    ///< "Utilities"

    // --- Buttons ---
    /// The update button (ignored while progress is 1 to 99), the check toggle and OK; while "OK"
    /// shows, only it and "Cancel" act.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// The proxy toggles (tags 1 and 4); every tag saves the settings. Nothing while "OK" shows.
    /// The proxy is not turned on without an address, nor with one ProxySettings::addressRefusal
    /// refuses, and its login not without a user name and a password (each said as a refusal is).
    void proxyHandleButton(fw::CCObject* sender, unsigned int event);
    /// The proxy text boxes (tags 2, 3, 5, 6) on Enter or focus lost: a box holding an edit stores
    /// it and saves the settings, as any other sender does; a box without one (after Escape, or
    /// after the enter that saved it) saves nothing. The port box is a number box: a text that is
    /// no number from 1 to 65535 is refused by it whole (it shows the saved port again), an empty
    /// one saved as no port (its placeholder shows the default port that stands for). The address is
    /// taken without blanks at its ends, and only as ProxySettings::addressRefusal takes it (a
    /// character no address holds is refused as it is typed, by name); a refused one is never saved.
    /// A refused port (named by what could not be read, portRefusal) or address, or an emptied
    /// address while the proxy is on, or an emptied user name or password while its login is on, is
    /// said on the dimmed panel, which holds the menu bar and the screen's other controls until its
    /// "OK" (or Return, or Escape), as an update's outcome does; the box keeps the typed text, all
    /// selected, and has the focus again once the panel is closed, so that one key mends it.
    /// Mended and entered, it is saved; Escape in the box gives the saved text back.
    void proxyOnEnterPressed(fw::CCObject* sender, unsigned int event);
    /// Moves the screen up to the keyboard's height when the box lies inside the keyboard.
    void onKeyboardWillShow(fw::CCObject* sender, unsigned int event);
    /// Moves the screen back to its resting place.
    void onKeyboardWillHide(fw::CCObject* sender, unsigned int event);
    /// While the update's check or download runs, Escape presses "Cancel". A message on the dimmed
    /// panel (an outcome or a refusal, with its "OK") closes as every message of the system does,
    /// through the screen's message box: a tap on the panel or beside it, Return or Escape, each
    /// spent on it.
    void keyEscapeClicked() override;

    // --- Update ---
    /// Starts the check (or, with "FWUpdateAvailable" on, the download) and locks the menu bar.
    void startUpdate();
    /// Stops the check or the download, hides the update's display and frees the menu bar; nothing
    /// once the upload has begun.
    void cancelUpdate();
    /// Acts on the reports by phase.
    void update(float dt) override;
    float updateInterval() const override;

    // --- Listener (GUI thread, from the service's drain) ---
    void updateProgress(int percent) override;
    void updateAvailable(bool available, std::string imageUrl) override;
    void networkError() override;

    // --- Hidden test-mode switch ---
    /// Counts taps on "FirmwareUpdateLabel" (another touch restarts the count); never claims.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchCancelled(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Switches the test mode at the fifteenth tap, then writes the title with its countdown.
    void updateTestModeLabel();

    // --- Inspection ---
    int getPhase() const { return phase; }
    int getProgress() const { return progress; }
    int getTapCount() const { return tapCount; }
    RZ4ControlButton* getActiveUpdateButton() const { return activeUpdateButton; }
    RZ4ControlButton* getCheckButton() const { return checkButton; }
    RZ4ControlButton* getOkButton() const { return okButton; }
    RZ4ControlButton* getCancelButton() const { return cancelButton; }
    RZ4Meter* getProgressMeter() const { return progressMeter; }
    RZ4MessageBox* getMessageBox() const { return messageCloser; }

protected:
    void onLoad() override;
    void onUnload() override;

private:
    UtilitiesLayer() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it
    template <typename T>
    T* component(char const* id) const;
    void setShown(fw::CCNode* node, bool shown);
    void setText(char const* id, std::string const& text);
    /// Shows the unit's `text` in its column, its middle cut out where it is too wide.
    void fitValue(fw::CCLabelBMFont* label, std::string const& text);
    /// A tap on the unit's name, cut to its column, says it whole; false for any other touch.
    bool showWholeName(fw::CCTouch* touch);
    void lockMenuBar(bool locked);
    void showMeter(int percent);
    void phaseDone();
    /// While uploading: hides Cancel once the upload's first byte went, and labels the meter with
    /// the step under way (sending, or reading the unit's copy back).
    void followUpload();
    void updateError();
    /// Hides the meter and the progress lines, shows the outcome (and OK), unlocks the bar: phase 0.
    void endUpdate(fw::CCNode* outcome, bool offerOk);
    void leaveFirmwareService();
    void hookUpProxy();
    /// The Port box's grey text: the port a transfer asks when the box is empty.
    void showPortInUse();
    /// Says `text` as the screen says an update's failure: on the dimmed panel, with "OK".
    void showMessage(std::string const& text);
    /// The message on the dimmed panel closes as the message box's own do.
    void holdMessage();
    /// Hides the dimmed panel's message and its "OK", frees the menu bar, and gives a refused entry
    /// back to the user.
    void closeMessage();
    /// For a refused entry of `box`: the panel without its shade, moved clear of the box.
    void placePanelClearOf(RZ4TextBox* box);
    /// The panel, its text and OK back where the screen's panel puts them.
    void putPanelHome();
    /// Whether the dimmed panel shows an outcome or a refusal with its "OK": nothing else on the
    /// screen acts until it is pressed.
    bool awaitingOk() const;
    /// Keeps the error line's text, however many lines it wraps to, in even lines inside the panel
    /// above OK.
    void fitErrorLabel();

    RZ4ControlButton* activeUpdateButton = nullptr;
    RZ4ControlButton* checkButton = nullptr;
    RZ4ControlButton* okButton = nullptr;
    RZ4ControlButton* cancelButton = nullptr;  ///< "CancelButton", shown until the upload's first byte
    RZ4Meter* progressMeter = nullptr;
    fw::extension::CCScale9Sprite* overlayImage1 = nullptr;
    fw::extension::CCScale9Sprite* overlayImage2 = nullptr;
    fw::CCLabelBMFont* genericProgressLabel = nullptr;
    fw::CCLabelBMFont* updateProgressLabel = nullptr;
    fw::CCLabelBMFont* downloadingProgressLabel = nullptr;
    fw::CCLabelBMFont* uploadingProgressLabel = nullptr;
    std::string uploadingPanelText;  ///< the panel's text of uploadingProgressLabel, said while it sends
    fw::CCLabelBMFont* restartLabel = nullptr;
    fw::CCLabelBMFont* errorLabel = nullptr;
    std::string errorPanelText;  ///< the panel's text of errorLabel, said of a failure with no reason
    fw::CCPoint errorLabelHome;  ///< where the panel puts errorLabel
    fw::CCLabelBMFont* deviceRestartingLabel = nullptr;
    fw::CCLabelBMFont* deviceNameLabel = nullptr;
    fw::CCLabelBMFont* ipAddressLabel = nullptr;
    int progress = 0;
    int shownProgress = -1;
    bool availableAnswer = false;
    bool answerReceived = false;
    bool networkErrorSeen = false;
    FirmwareService* firmwareUpdate = nullptr;
    bool listening = false;
    int phase = PHASE_IDLE;
    int tapCount = 0;
    std::unique_ptr<RefusedEntry> proxyRefusal;  ///< said on the panel, moved clear of the box
    RZ4MessageBox* messageCloser = nullptr;      ///< child; closes the dimmed panel's message
    fw::CCPoint panelShift;                      ///< how far the panel stands from its place
};
