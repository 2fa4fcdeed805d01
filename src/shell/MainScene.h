// MainScene: the one scene of the application.
//
// Owns the background, the menu bar and exactly one current screen (a ControlLayer). Every 1/30 s
// its update drives the device link, hands the firmware update's reports to their listeners, sends
// the user back to discovery when the unit is lost, and switches screens. Screens are never
// switched directly: anyone asks for the screen wanted through ScreenHost (requestScreen, with a
// panel index and, for the wizard, requestWizardState) and the next update switches. Its state is
// its own: the others read it through ScreenHost, the signal chain as a read-only SignalChain.
// Screens are made through ScreenTable, the file manager and the firmware check are reached through
// their shell services, so the scene depends on nothing above the shell.
//
// While a unit is connected the scene also binds a few of its state variables (wizard state, exit
// and event, loaded configuration string, current preset with its name and changed mark) and
// derives from them the wizard page to show, the signal chain's layout and the preset the menu bar
// shows.
//
// Created once by the application (reached through _instance, which the others see as
// ScreenHost::current()) and owned by the director; the scene graph owns the screen and the bar. GUI
// thread only.
//
// Index (MainScene.cpp):
//   Construction - background, bar, schedule, wizard state table, manager
//   Per frame    - update, lost unit, transfer hold, home, back, resubscription
//   Switching    - old screen out, new screen in, failed loads
//   Unit state   - bindings, handlers, derived values, connect hook
//   Navigation   - the interfaces of the menu bar, the firmware update and the screens
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "formats/config/KovWizardGuiHelper.h"
#include "framework/model/nodes/CCScene.h"
#include "shell/FirmwareService.h"
#include "shell/MenuBarLayer.h"
#include "shell/ScreenHost.h"

class ControlLayer;    // the base of every screen
class OV4GuiSVString;  // a text binding of a state variable
class RZ4MessageBox;   // says a notice
template <typename T>
class OV4GuiSVUnits;  // a value binding of a state variable

namespace Tarnhollow {
class NetPath;  // address of a state variable
}

class MainScene : public fw::CCScene,
                  public ScreenHost,
                  public MenuBarLayer::Navigator,
                  public FirmwareService::Navigator {
public:
    /// Screen ids.
    enum Screen : int {
        SCREEN_NONE = 0,
        SCREEN_START = 1,
        SCREEN_DISCOVERY = 2,
        SCREEN_HOME = 3,
        SCREEN_HELP = 4,
        SCREEN_UTILITIES = 5,
        SCREEN_PRESETS = 6,
        SCREEN_IO_METERS = 7,
        SCREEN_ROOM_EQ = 8,
        SCREEN_GEQ = 9,
        SCREEN_ZRN = 10,
        SCREEN_RTA = 11,
        SCREEN_SIGNAL_GENERATOR = 12,
        SCREEN_SUBHARMONIC_SYNTH = 13,
        SCREEN_COMPRESSOR = 14,
        SCREEN_INPUT_DELAY = 15,
        SCREEN_CROSSOVER = 16,
        SCREEN_OUTPUT_PEQ = 17,
        SCREEN_LIMITER = 18,
        SCREEN_OUTPUT_DELAY = 19,
        SCREEN_WIZARD = 20,
    };

    /// Wizard sub-states: 1-46 room EQ and level assist, 47-88 set-up wizard, 89-101 feedback
    /// suppression wizard (the unit's pages, named in wizardStateNames), and the application's own
    /// pages below.
    enum WizardState : int {
        WIZARD_NONE = 0,
        WIZARD_LAST_UNIT_PAGE = 101,
        WIZARD_MANAGE_TUNINGS = 102,
        WIZARD_MAIN_MENU = 103,
        WIZARD_SETUP_MENU = 104,
        WIZARD_OPTIONS_MENU = 105,
    };

    /// Where failures that the scene survives are reported (a screen that could not be shown, a
    /// configuration string that does not parse).
    using ErrorReporter = std::function<void(std::string const&)>;

    /// The one scene; null before it is made and after it is destroyed. Others reach it as a
    /// ScreenHost (ScreenHost::current()).
    static MainScene* _instance;

    // --- Construction ---
    /// A new, autoreleased scene.
    static MainScene* create();
    /// Builds the background, the menu bar and the wizard state table, schedules the update every
    /// 1/30 s and makes the one controller manager with a work callback that does nothing.
    MainScene();
    ~MainScene() override;
    MainScene(MainScene const&) = delete;
    MainScene& operator=(MainScene const&) = delete;

    // --- Per frame ---
    /// What the scheduler calls: update(dt), with every exception caught and reported.
    void updateHandler(float dt);
    /// Device link, firmware reports, lost unit, transfer hold, home, screen switch, back,
    /// resubscription, menu bar refresh, in that order.
    void update(float dt) override;
    /// The controller manager's work callback: nothing, since the scene polls every frame and the
    /// link's threads must never process.
    static void workToDo();

    // --- Menu bar ---
    void lockMenuBar(bool locked) override;

    // --- Unit state ---
    /// Called by the discovery screen once the unit is logged in: the firmware check when the
    /// setting "checkOnstart" is on, the preset screen's reset, subscribe(), then the home screen.
    void onConnect() override;
    /// Makes the scene's bindings that do not exist yet, then subscribes the mini meters (once).
    /// Failures of a binding pass through.
    void subscribe();
    /// Shows, once each and one at a time, what the transfers have to tell the user of the unit
    /// (UnitNotices), on the screen shown: each stays until the user closes it, also through a
    /// change of screen (it moves to the new screen), and the next shows once it is closed. A
    /// notice equal to one shown or waiting is said once; the closed one's box is freed.
    void showUnitNotices();
    /// Destroys every binding and clears the derived values and the preset; the mini meters are
    /// unsubscribed.
    void unsubscribe();
    void onDisconnect();

    // --- Binding handlers (GUI thread, from the manager's processing; nothing escapes them) ---
    /// Parses the configuration string and derives the signal chain's layout from it. A string that
    /// does not parse is reported and changes nothing.
    void configStringSVChanged(std::string text);
    void wizardStateSVChanged(std::string name);
    void wizardExitSVChanged(std::string value);
    void currentPresetSVChanged(int number);
    void changedSVChanged(std::string value);
    void currentNameSVChanged(std::string name);

    // --- Writes to the unit's wizard (nothing while not subscribed) ---
    void setWizardStateSV(std::string state) override;
    void setWizardEventNext() override;
    void setWizardEventPrevious() override;
    void setWizardEventCancel() override;
    /// The binding of the unit's wizard state; null while not subscribed.
    OV4GuiSVString* getWizardStateSV() const { return wizardStateSV.get(); }

    // --- Preset shown (MenuBarLayer::Navigator) ---
    /// The name while the preset number is 1 to 100, else empty.
    std::string GetPresetName() const override;
    /// The number while it is 1 to 100, else 0.
    int GetPresetNum() const override;
    /// 2 edited, else 1 factory (numbers above 75), else 0 user.
    int GetPresetState() const override;

    // --- Navigation (MenuBarLayer::Navigator, FirmwareService::Navigator, ScreenHost) ---
    int getCurrentScreen() const override { return currentScreen; }
    int getCurrentPanelIndex() const override { return currentPanelIndex; }
    int getCurrentWizardState() const override { return currentWizardState; }
    ControlLayer* getCurrentLayer() const override { return currentLayer; }
    bool hasCurrentLayer() const override { return currentLayer != nullptr; }
    int getSavedScreen() const override { return savedScreen; }
    int getSavedWizardState() const override { return savedWizardState; }
    int getRequestedScreen() const { return requestedScreen; }
    int getRequestedPanelIndex() const { return requestedPanelIndex; }
    int getRequestedWizardState() const override { return requestedWizardState; }
    void requestScreen(int screenId) override { requestedScreen = screenId; }
    void requestScreen(int screenId, int panelIndex) override {
        requestedScreen = screenId;
        requestedPanelIndex = panelIndex;
    }
    void requestWizardState(int wizardState) override { requestedWizardState = wizardState; }
    void requestBack() override { backRequested = true; }
    void requestHome() override { homeRequested = true; }
    MenuBarLayer* getMenuBar() const { return menuBar; }

    // --- Signal chain, from the configuration string ---
    SignalChain const& getSignalChain() const override { return signalChain; }
    /// The unit's step name of a sub-state 1 to 101; null for any other number.
    static char const* wizardStepName(int subState);

    // --- Diagnostics ---
    /// Replaces where failures are reported (standard error by default); empty restores it.
    void setErrorReporter(ErrorReporter reporter);

private:
    friend struct MainSceneTestAccess;  // the tests' view of the state below

    // --- Signal chain, from the configuration string ---
    SignalChain signalChain;   ///< written by deriveSignalChain and unsubscribe only
    std::string configReport;  ///< the last configuration string reported, as it came
    /// The unit's wizard state names and their sub-states; fixed after construction.
    std::map<std::string, WizardState> wizardStateNames;

    // --- Screens ---
    MenuBarLayer* menuBar = nullptr;       ///< child of the scene
    ControlLayer* currentLayer = nullptr;  ///< child of the scene; null without a screen
    int savedScreen = 0;                   ///< where help returns to
    int savedWizardState = 0;
    int currentScreen = 0;
    int requestedScreen = 0;
    int currentWizardState = 0;  ///< only meaningful on the wizard screen
    int requestedWizardState = 0;
    int currentPanelIndex = 0;  ///< the variant of the screen shown
    int requestedPanelIndex = 0;
    bool backRequested = false;
    bool homeRequested = false;
    /// The switch due was asked by the unit (lost, a wizard page, a new signal chain), not the user:
    /// no refused entry holds it back.
    bool unitSwitch = false;
    /// The unit whose connection went away, said on the discovery screen it drops to; empty else.
    std::string lostUnit;

    // --- Notices (showUnitNotices) ---
    struct Notice {
        std::string text;
        std::string cause;
        bool operator==(Notice const& other) const { return text == other.text && cause == other.cause; }
    };
    std::deque<Notice> waitingNotices;   ///< not yet shown, oldest first
    Notice shownNotice;                  ///< the one noticeBox says
    RZ4MessageBox* noticeBox = nullptr;  ///< retained while a notice shows; a child of the screen shown

    // --- Unit bindings and what they report ---
    std::unique_ptr<OV4GuiSVString> configStringSV;
    std::unique_ptr<OV4GuiSVString> wizardStateSV;
    std::unique_ptr<OV4GuiSVString> wizardExitSV;
    bool wizardExit = false;                        ///< the last "WizardExit" was "Yes"
    std::unique_ptr<OV4GuiSVString> wizardEventSV;  ///< write only
    /// Held so that the unit's reason, which it sets before it goes to its error step, is here by
    /// the time that step's page is made (the page's own binding shows it at once).
    std::unique_ptr<OV4GuiSVString> lastLoadStatusSV;
    std::unique_ptr<OV4GuiSVUnits<int>> currentPresetSV;
    int presetNumber = -1;  ///< -1 until the unit reports one
    std::unique_ptr<OV4GuiSVString> changedSV;
    bool presetChanged = false;  ///< the last "Changed" was "Changed"
    std::unique_ptr<OV4GuiSVString> presetNameSV;
    std::string presetName;
    bool resubscribeRequested = false;  ///< resubscribe the screen and the mini meters next frame

    // --- Construction ---
    void addBackground();
    void fillWizardStateNames();

    // --- Per frame ---
    /// The connected unit's node as a path.
    static Tarnhollow::NetPath unitNode();
    /// Logged in and connected.
    static bool unitConnected();
    bool switchDue() const;
    /// Ends the shown screen's edit, if any: whether one of its boxes' entries is refused and being
    /// said, which holds a switch the user asked for.
    bool entryRefused();
    void handleBack();

    // --- Switching ---
    void switchScreen();
    /// Takes the old screen out; failures of its hooks are reported and the screen still goes.
    void removeScreen(ControlLayer* layer);
    /// Cleans up after a screen that could not be made, loaded or subscribed, and asks for the home
    /// screen (discovery without a unit) unless that was the screen that failed.
    void screenFailed(ControlLayer* layer, int screenId, std::string const& what);

    // --- Unit state ---
    static Tarnhollow::NetPath unitPath(const char* virtualDevice, const char* object, std::string const& sv);
    void deriveSignalChain();
    void report(std::string const& text) const;

    ErrorReporter _reporter;
};
