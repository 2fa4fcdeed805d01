/*
 * Drives the interface frame by frame: it replaces screens, keeps the menu bar in step and holds
 * the state the connected unit reports. Unit callbacks and the back and home requests don't touch
 * the screens directly; they write requestedScreen, requestedPanelIndex and requestedWizardState,
 * and update compares these with the current values and rebuilds the screen at one point of the
 * frame. unitSwitch marks a change the unit brought about, which an unfinished entry on the screen
 * may not hold back. onConnect creates the unit's bindings and asks for the home screen; a switch
 * to discovery or onDisconnect releases them. The configuration string is parsed into signalChain,
 * and a change of layout there can send an open screen home.
 */
#include "shell/MainScene.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/binding/SVHelper.h"
#include "controls/panel/PanelLoader.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4TextBox.h"
#include "core/Diagnostics.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCUserDefault.h"
#include "framework/model/runtime/CCDirector.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"
#include "shell/FileManagerService.h"
#include "shell/MiniMeters.h"
#include "shell/QuickCurveMemory.h"
#include "shell/RZ4MessageBox.h"
#include "shell/RefusedEntry.h"
#include "shell/ScreenTable.h"
#include "shell/discovery/DiscoLayer.h"
#include "transfer/UnitNotices.h"

// Set at the start of the constructor and cleared by the destructor, so ScreenHost::current() is
// null before the first scene is made.
MainScene* MainScene::_instance = nullptr;

ScreenHost* ScreenHost::current() {
    return MainScene::_instance;
}

namespace {

constexpr float kUpdateInterval = 1.f / 30.f;
// These orders count only among children of the same parent. The settings notice uses kNoticeZ on
// the scene itself, while unit notices use it inside the screen being shown.
constexpr int kBackgroundZ = 1000;
constexpr int kScreenZ = 2000;
constexpr int kMenuBarZ = 4000;
constexpr int kNoticeZ = 5000;
// Shown once when the settings file could not be read and was moved aside.
constexpr char const* kSettingsSetAsideText = "Settings unreadable, reset";
constexpr int kMainScreenTouchPriority = 10;

// One table serves both directions: fillWizardStateNames turns it into the lookup from name to
// state, and wizardStepName searches it from state to name. The rows with state 0 can be found by
// name only.
struct WizardStateName {
    const char* name;
    int state;
};

// The unit's wizard state names, in the order the table is filled.
const WizardStateName kWizardStateNames[] = {
    {"PromptRunAutoEQWizard", 1},
    {"StartAutoEQ", 2},
    {"ExitAutoEQ", 3},
    {"PromptAutoEQChoice", 4},
    {"RunningAutoEQ", 5},
    {"RunningLevelAssist", 6},
    {"PromptAutoEQMeasurements", 7},
    {"MicPosition1", 8},
    {"SetChirpLevel", 9},
    {"SetChirpLevelNoMic", 10},
    {"SetChirpLevelClip", 11},
    {"SetChirpLevelSignalNotHeard", 12},
    {"SetChirpLevelHighNoise", 13},
    {"SetChirpLevelTooMuchNoise", 14},
    {"SetChirpLevelSignalNotEnough", 15},
    {"GetReference", 16},
    {"GetReferenceNoMic", 17},
    {"GetReferenceClip", 18},
    {"GetReferenceSignalNotHeard", 19},
    {"GetReferenceHighNoise", 20},
    {"GetReferenceTooMuchNoise", 21},
    {"GetReferenceSignalNotEnough", 22},
    {"GetReferenceAdjust", 23},
    {"MatchReference", 24},
    {"MatchReferenceNoMic", 25},
    {"MatchReferenceClip", 26},
    {"MatchReferenceSignalNotHeard", 27},
    {"MatchReferenceHighNoise", 28},
    {"MatchReferenceTooMuchNoise", 29},
    {"MatchReferenceSignalNotEnough", 30},
    {"MatchReferenceAdjust", 31},
    {"LevelAssistComplete", 32},
    {"AutoEQPlaceMic", 33},
    {"AutoEQMeasuring", 34},
    {"AutoEQMeasuringNoMic", 35},
    {"AutoEQMeasuringClip", 36},
    {"AutoEQMeasuringSignalNotHeard", 37},
    {"AutoEQMeasuringHighNoise", 38},
    {"AutoEQMeasuringTooMuchNoise", 39},
    {"AutoEQMeasuringSignalNotEnough", 40},
    {"AutoEQMeasuringLeftNotDetected", 41},
    {"AutoEQMeasuringRightNotDetected", 42},
    {"AutoEQCalculation", 43},
    {"AutoEQResult", 44},
    {"AutoEQComplete", 45},
    {"PromptRtaMic", 46},
    {"StartSetupWizard", 47},
    {"StartFromWhat", 48},
    {"ConfirmStartNew", 49},
    {"ConfirmCurrentSettings", 50},
    {"StartInput", 51},
    {"SelectInput", 52},
    {"StartGEQ", 53},
    {"SelectGEQ", 54},
    {"StartCompressor", 55},
    {"SelectCompressor", 56},
    {"StartSpeaker", 57},
    {"SelectMainSpeaker", 58},
    {"SelectMainSpeakerMode", 59},
    {"PromptUsingSubs", 60},
    {"SelectSubSpeaker", 61},
    {"SelectSubSpeakerMode", 62},
    {"SelectHighAmplifier", 63},
    {"PoweredHighAmplifier", 64},
    {"SelectHighAmplifierSensitivity", 65},
    {"SelectHighAmplifierLevel", 66},
    {"SelectHighAmplifierMaxAnalogInputQarvo", 67},
    {"SelectHighAmplifierSensitivityQarvo", 68},
    {"SelectMidAmplifier", 69},
    {"SelectMidAmplifierSensitivity", 70},
    {"SelectMidAmplifierLevel", 71},
    {"SelectMidAmplifierMaxAnalogInputQarvo", 72},
    {"SelectMidAmplifierSensitivityQarvo", 73},
    {"SelectLowAmplifier", 74},
    {"PoweredLowAmplifier", 75},
    {"SelectLowAmplifierSensitivity", 76},
    {"SelectLowAmplifierLevel", 77},
    {"SelectLowAmplifierMaxAnalogInputQarvo", 78},
    {"SelectLowAmplifierSensitivityQarvo", 79},
    {"SelectLowAmpBridgeMode", 80},
    {"SelectHighAmplifierInfoQarvo", 81},
    {"SelectMidAmplifierInfoQarvo", 82},
    {"SelectLowAmplifierInfoQarvo", 83},
    {"SpeakerComplete", 84},
    {"PromptApplySetup", 85},
    {"SetupApply", 86},
    {"SetupComplete", 87},
    {"DisplayError", 88},
    {"StartZRN", 89},
    {"ZRNConnectMic", 90},
    {"GainDown", 91},
    {"ZRNGatesOff", 92},
    {"PromptDefaultFilters", 93},
    {"SetFilters", 94},
    {"SetType", 95},
    {"GainUp", 96},
    {"PromptZRNDone", 97},
    {"GainStop", 98},
    {"GainPerformance", 99},
    {"ZRNResult", 100},
    {"ZRNComplete", 101},
    {"QueryStoreAsPreset", 0},
    {"StorePreset", 0},
    {"WizardComplete", 0},
};

// The two bounds are rows of the table above, StartSetupWizard (47) and DisplayError (88). They
// decide which menu follows when the unit's wizard goes inactive, so they must move along with the
// table's numbers.
constexpr int kFirstSetupWizardState = 47;
constexpr int kLastSetupWizardState = 88;

// The position in this array is also the index into signalChain.outputPeqTypes, so reordering the
// names would assign the types to the wrong outputs.
const char* const kOutputPeqNames[3] = {"High Outputs PEQ", "Mid Outputs PEQ", "Low Outputs PEQ"};

// The unit's "PEQType" numbers differ from the order the output PEQ screens use.
int peqTypeForPeqObject(KovWizardGuiHelper& helper, const char* name) {
    // A result of 0 means either that the configuration has no such object or that its type is
    // none of the three known ones. For example, type "1" becomes 3 and type "2" becomes 1.
    ConfigObject* object = helper.pcFindPoFromName(name);
    if (!object) return 0;
    const std::string type = object->getProperty("PEQType", OV4::KivValue(0)).toString();
    if (type == "0") return 2;
    if (type == "1") return 3;
    if (type == "2") return 1;
    return 0;
}

// Packs band count and sub mode into one number, so that deriveSignalChain can detect a changed
// layout with a single comparison. Two bands with MonoSub "1" give 4, two bands with "0" give 3;
// with three bands MonoSub plays no part and the result is 5. No crossover, or another band count,
// gives 0.
int crossoverLayout(KovWizardGuiHelper& helper) {
    ConfigObject* crossover = helper.pcFindPoFromName("Crossover");
    if (!crossover) return 0;
    const std::string bands = crossover->getProperty("NumBands", OV4::KivValue(3)).toString();
    const bool stereoSubs = crossover->getProperty("MonoSub", OV4::KivValue(0)).toString() == "0";
    if (bands == "1") return stereoSubs ? 1 : 2;
    if (bands == "2") return stereoSubs ? 3 : 4;
    if (bands == "3") return 5;
    return 0;
}

// This is a range test on the enumerators, so a screen inserted between these two counts as an
// output screen and is sent home when the crossover layout changes.
bool isOutputScreen(int screen) {
    return screen >= MainScene::SCREEN_CROSSOVER && screen <= MainScene::SCREEN_OUTPUT_DELAY;
}

// The manager is made once per process, before the link has threads; its callback is set once.
bool workCallbackInstalled = false;

}  // namespace

// ============================================================================================
// Construction
// ============================================================================================

MainScene* MainScene::create() {
    // The constructor calls init() and does the rest of the setup, so ccCreate gets the
    // ccConstructed marker in place of an init step.
    return fw::ccCreate<MainScene>(fw::ccConstructed{});
}

MainScene::MainScene() {
    // Comes first, so that code reached from the rest of the constructor, such as the menu bar's
    // creation, already finds this scene through ScreenHost::current().
    _instance = this;
    init();
    addBackground();
    menuBar = MenuBarLayer::create(*this, PanelLoader::getInstance()->layout);
    if (menuBar) addChild(menuBar, kMenuBarZ);
    schedule(schedule_selector(MainScene::updateHandler), kUpdateInterval);
    fillWizardStateNames();
    Tarnhollow::ControllerManager* manager = ControlLayer::getCtrlMgr();
    // A scene made later in the same process finds the flag set and leaves the manager's callback
    // as it is.
    if (!workCallbackInstalled) {
        manager->workCallback = &MainScene::workToDo;
        workCallbackInstalled = true;
    }
}

MainScene::~MainScene() {
    // The shared component map must not outlive the screen's nodes.
    if (currentLayer) {
        // An exception that leaves a destructor ends the program, so a screen that fails to close
        // is passed over here without a report.
        try {
            currentLayer->unsubscribe();
            currentLayer->unload();
        } catch (...) {
        }
    }
    // Gives back the reference that showUnitNotices took with retain().
    if (noticeBox) {
        noticeBox->removeFromParentAndCleanup(true);
        noticeBox->release();
    }
    // If another scene has been made in the meantime, the pointer belongs to that one and must
    // stay.
    if (_instance == this) _instance = nullptr;
}

void MainScene::addBackground() {
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    const fw::CCSize size = director->getVisibleSize();
    const bool tablet = PanelLoader::getInstance()->layout == 1;
    fw::CCSprite* background = fw::CCSprite::create(tablet ? "MainScene/BG.png" : "MainScene/BG_mobile.png",
                                                    fw::CCRect(0.f, 0.f, size.width, size.height));
    if (!background) return;
    // Only the width is scaled. With the tablet image a visible width of 1280 gives 1280 / 1024 =
    // 1.25; with the mobile image the factor is 1 at a width of 480.
    background->setScaleX(size.width / (tablet ? 1024.f : 480.f));
    // With the anchor in the corner, the scaling extends the image away from the scene's origin
    // and not to both sides of its middle.
    background->setAnchorPoint(fw::CCPoint(0.f, 0.f));
    addChild(background, kBackgroundZ);
}

// Returns null for anything outside 1 to WIZARD_LAST_UNIT_PAGE. That also keeps out state 0, which
// several names share and which therefore has no single name.
char const* MainScene::wizardStepName(int subState) {
    if (subState < 1 || subState > WIZARD_LAST_UNIT_PAGE) return nullptr;
    for (auto const& entry : kWizardStateNames)
        if (entry.state == subState) return entry.name;
    return nullptr;
}

// "Inactive" is deliberately absent from the table: wizardStateSVChanged relies on the lookup
// failing for it to reach the code that closes the wizard page.
void MainScene::fillWizardStateNames() {
    for (auto const& entry : kWizardStateNames)
        wizardStateNames.emplace(entry.name, static_cast<WizardState>(entry.state));
}

// Does nothing; the link's work is driven from update, which calls the manager's process().
void MainScene::workToDo() {}

// ============================================================================================
// Per frame
// ============================================================================================

void MainScene::updateHandler(float dt) {
    // A failure costs the rest of this frame only. Requests not yet served keep their flags, so
    // the next frame tries them again.
    try {
        update(dt);
    } catch (std::exception const& e) {
        report(std::string("MainScene: update failed: ") + e.what());
    } catch (...) {
        report("MainScene: update failed");
    }
}

void MainScene::update(float) {
    // Comes before the connection test and the switch, so that both judge the state of the link as
    // of this frame.
    ControlLayer::getCtrlMgr()->process();
    SVHelper::cleanup();
    if (FirmwareService* firmware = FirmwareService::getInstance()) firmware->deliverReports(*this);
    showUnitNotices();

    // A unit that went away sends the scene back to discovery, unless the start screen was asked for:
    // the end of a firmware upload reboots the unit (which drops it) and asks for the start screen.
    if (currentScreen >= SCREEN_HOME && !unitConnected() && requestedScreen != SCREEN_START) {
        requestedScreen = SCREEN_DISCOVERY;
        unitSwitch = true;
        DeviceDefinition const& unit = ControlLayer::_deviceDefinition;
        // switchScreen only tests lostUnit for being empty, so the address stands in for a missing
        // name and the loss of an unnamed unit is still announced.
        lostUnit = unit.name.empty() ? unit.address : unit.name;
    }

    // While the tunings page transfers files nothing may switch, or the transfers lose their screen.
    FileManagerService* files = FileManagerService::getInstance();
    // Returning here leaves the home, back, resubscribe and unit switch flags set, so they are
    // served in the first frame after the transfer ends. A lost connection waits in the same way.
    if (currentScreen == SCREEN_WIZARD && currentWizardState == WIZARD_MANAGE_TUNINGS && files &&
        files->isBusy())
        return;

    // Home needs a unit, so a request made on a screen before SCREEN_HOME is dropped and not kept
    // for later.
    if (homeRequested) {
        if (currentScreen >= SCREEN_HOME) requestedScreen = SCREEN_HOME;
        homeRequested = false;
    }
    // A screen may turn its own touches off while loading, as HomeLayer does, and gets them back
    // here. One built further down in this frame takes touches from the next frame on.
    if (currentLayer) currentLayer->setTouchEnabled(true);

    bool switching = switchDue();
    // The order of the tests matters: entryRefused enters a typed figure as a side effect, so it
    // may run only when a switch is really due and the unit did not cause it.
    if (switching && !unitSwitch && entryRefused()) {
        // The user asked to leave with an entry the screen cannot take: the screen stays, saying
        // why, and the box keeps the text to mend.
        requestedScreen = currentScreen;
        // All three requests must go back to the current values. If one were left different,
        // switchDue would be true again in the next frame and the refusal would be repeated every
        // frame.
        requestedPanelIndex = currentPanelIndex;
        requestedWizardState = currentWizardState;
        switching = false;
    }
    if (switching) switchScreen();
    // The mark holds for one pass only; if it stayed set, the user's next switch would skip the
    // check for refused entries.
    unitSwitch = false;

    // Runs after the switch, so the screen it requests is built in the next frame, where the entry
    // check applies to it too.
    handleBack();

    // Comes after the switch, so the bindings renewed are those of the screen now shown.
    if (resubscribeRequested) {
        if (currentLayer) currentLayer->resubscribe();
        if (menuBar) menuBar->resubscribe();
        resubscribeRequested = false;
    }
    if (switching && menuBar) menuBar->refresh();
}

Tarnhollow::NetPath MainScene::unitNode() {
    Tarnhollow::NetPath node;
    node.setNode(ControlLayer::_deviceDefinition.address);
    return node;
}

bool MainScene::unitConnected() {
    Tarnhollow::ControllerManager* manager = ControlLayer::getCtrlMgr();
    const Tarnhollow::NetPath node = unitNode();
    // A connection whose device status is not 0 counts as no connection, and update then leaves
    // the unit's screens for discovery.
    return manager->isConnected(node) && manager->getDeviceStatus(node) == 0;
}

bool MainScene::entryRefused() {
    // The start screen follows a reboot the unit was told to make: no entry holds that back.
    if (!currentLayer || requestedScreen == SCREEN_START) return false;
    // A figure typed and not yet entered (a key took the user away, not a touch) is judged now,
    // while its screen still shows it.
    RZ4TextBox::commitFocusWithin(currentLayer);
    // Asked after the commit above, so a figure that was only just entered is included in the
    // answer.
    return RefusedEntry::saidWithin(currentLayer);
}

// A different panel index alone rebuilds the same screen. The wizard state counts only when the
// wizard is requested; for other screens switchScreen resets it, and a leftover value must not
// cause a switch.
bool MainScene::switchDue() const {
    return requestedScreen != currentScreen || requestedPanelIndex != currentPanelIndex ||
           (requestedScreen == SCREEN_WIZARD && requestedWizardState != currentWizardState);
}

void MainScene::handleBack() {
    // While the menu bar is locked, a back request is discarded, not postponed, because the flag
    // is cleared below in either case. Help returns to the screen and wizard page saved on
    // entering it, home goes to discovery, and other unit screens go home.
    if (backRequested && !(menuBar && menuBar->isLocked())) {
        if (currentScreen <= SCREEN_DISCOVERY) {
            fw::CCDirector::sharedDirector()->end();
        } else if (currentScreen == SCREEN_HELP) {
            requestedScreen = savedScreen;
            requestedWizardState = savedWizardState;
        } else if (currentScreen == SCREEN_HOME) {
            requestedScreen = SCREEN_DISCOVERY;
        } else {
            requestedScreen = SCREEN_HOME;
        }
    }
    backRequested = false;
}

void MainScene::lockMenuBar(bool locked) {
    if (menuBar) menuBar->setLocked(locked);
}

// ============================================================================================
// Switching
// ============================================================================================

void MainScene::switchScreen() {
    ControlLayer* old = currentLayer;
    const int leaving = currentScreen;
    // Cleared before the old screen is taken down, so a callback arriving meanwhile finds no
    // current screen and does not work on one that is half closed.
    currentLayer = nullptr;
    currentScreen = SCREEN_NONE;
    if (old) removeScreen(old);

    // A local copy, because a callback may change requestedScreen while the new screen loads. That
    // later request then differs from currentScreen and is served in the next frame.
    const int id = requestedScreen;
    if (id == SCREEN_DISCOVERY) {
        // Returning to discovery ends the unit's scene bindings and resets the data-file folders.
        if (FileManagerService* files = FileManagerService::getInstance()) files->init();
        unsubscribe();
    } else if (id == SCREEN_HELP && leaving != SCREEN_HELP) {
        // Saved only when coming from another screen. Were help rebuilt on top of itself and
        // saved, the back key would lead from help to help.
        savedScreen = leaving;
        savedWizardState = currentWizardState;
    } else if (id == SCREEN_WIZARD && requestedWizardState == WIZARD_NONE) {
        // Opening the wizard without naming a page leads to its main menu. The request is changed
        // as well, since otherwise it would differ from the current state and cause another
        // switch.
        requestedWizardState = currentWizardState = WIZARD_MAIN_MENU;
    }

    ControlLayer* layer = nullptr;
    std::string failure;
    try {
        // Only an exception counts as a failure. When the table returns null without one, the id
        // is still recorded as current, with no layer, so the scene does not ask for it again
        // every frame.
        layer = ScreenTable::create(id);
    } catch (std::exception const& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown failure";
    }

    // Recorded before loading, so callbacks and code run by load() and subscribe() see the new
    // screen as the current one. If loading fails, screenFailed takes these values back.
    currentLayer = layer;
    currentScreen = id;
    currentPanelIndex = requestedPanelIndex;
    bool lock = false;
    if (id == SCREEN_WIZARD) {
        currentWizardState = requestedWizardState;
        lock = currentWizardState >= 1 && currentWizardState <= WIZARD_MANAGE_TUNINGS;
    } else {
        // Outside the wizard both values rest at WIZARD_NONE, so the next visit without a page
        // starts at the main menu.
        currentWizardState = requestedWizardState = WIZARD_NONE;
    }

    if (layer) {
        // The screen is autoreleased; hold it so a failed load can still be cleaned up here.
        layer->retain();
        try {
            // The bindings come last: a report that arrives during subscribe() finds the
            // components loaded and the screen already in the scene.
            layer->setTouchPriority(kMainScreenTouchPriority);
            layer->load();
            addChild(layer, kScreenZ);
            layer->subscribe();
        } catch (std::exception const& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown failure";
        }
    }
    // Handles a failure from creating as well as from loading; in the first case layer is null.
    // The lock is dropped so that the menu bar stays usable without a screen.
    if (!failure.empty()) {
        screenFailed(layer, id, failure);
        lock = false;
    }
    if (id == SCREEN_DISCOVERY && !lostUnit.empty()) {
        // Without a word the user would not know why the screens went. The unit recorded is still
        // the one lost: only a new connection changes it.
        if (auto* discovery = dynamic_cast<DiscoLayer*>(currentLayer))
            discovery->tellConnectionLost(ControlLayer::_deviceDefinition);
    }
    lostUnit.clear();
    // Balances the retain above. From here on the scene's child list keeps the screen alive, and a
    // failed one may be destroyed by this call, so layer must not be used afterwards.
    if (layer) layer->release();
    // Set on every switch, so a lock that the previous screen requested through lockMenuBar does
    // not outlast it.
    if (menuBar) menuBar->setLocked(lock);
}

void MainScene::removeScreen(ControlLayer* layer) {
    // The bindings end before the components are unloaded, so no report reaches a component that
    // is gone. If a step throws, the remaining steps are skipped, but the removal below still
    // takes place.
    try {
        layer->setTouchEnabled(false);
        layer->unsubscribe();
        layer->unload();
    } catch (std::exception const& e) {
        report(std::string("MainScene: a screen failed to close: ") + e.what());
    } catch (...) {
        report("MainScene: a screen failed to close");
    }
    removeChild(layer, true);
}

void MainScene::screenFailed(ControlLayer* layer, int screenId, std::string const& what) {
    currentLayer = nullptr;
    currentScreen = SCREEN_NONE;
    currentWizardState = requestedWizardState = WIZARD_NONE;
    if (layer) {
        // Unloading empties the shared component map, which still points into this screen.
        try {
            layer->unsubscribe();
            layer->unload();
        } catch (...) {
        }
        // A failure before addChild leaves the screen without a parent, and then there is nothing
        // to remove.
        if (layer->getParent() == this) removeChild(layer, true);
    }
    report("MainScene: screen " + std::to_string(screenId) + " could not be shown: " + what);

    // If, say, the GEQ screen fails with the unit connected, home is requested for the next frame.
    // If home itself fails, home is also the fallback, and the scene stays empty.
    const int fallback = unitConnected() ? SCREEN_HOME : SCREEN_DISCOVERY;
    if (fallback == screenId) {
        // The fallback itself fails: stay without a screen instead of retrying every frame.
        requestedScreen = SCREEN_NONE;
        // With screen and panel index both equal to the current values, switchDue stays false
        // until something makes a new request.
        requestedPanelIndex = currentPanelIndex;
    } else {
        requestedScreen = fallback;
        requestedPanelIndex = 0;
    }
}

// ============================================================================================
// Unit state
// ============================================================================================

Tarnhollow::NetPath MainScene::unitPath(const char* virtualDevice, const char* object,
                                        std::string const& sv) {
    // The node is taken from the device definition at the time of the call, so the path belongs to
    // the unit recorded at that moment.
    Tarnhollow::NetPath path = unitNode();
    path.setVD(virtualDevice);
    path.addObject(object);
    path.setSV(sv);
    return path;
}

void MainScene::onConnect() {
    fw::CCUserDefault* settings = fw::CCUserDefault::sharedUserDefault();
    const std::string setAside = settings->takeSetAsideNotice();
    if (!setAside.empty()) {
        report("MainScene: the settings file could not be read; it was moved to " + setAside +
               " and the defaults are used");
        if (RZ4MessageBox* box = RZ4MessageBox::create("")) {
            const fw::CCSize size = fw::CCDirector::sharedDirector()->getVisibleSize();
            box->setPosition(fw::CCPoint(size.width * 0.5f, size.height * 0.5f));
            addChild(box, kNoticeZ);
            box->displayMessage(kSettingsSetAsideText, 0);
        }
    }
    if (settings->getBoolForKey("checkOnstart", false)) {
        if (FirmwareService* firmware = FirmwareService::getInstance())
            firmware->start(PHASE_CHECK_AT_CONNECT);
    }
    ScreenTable::resetPresets();
    subscribe();
    // This is only a request; update builds the home screen later, when the bindings made above
    // already exist.
    requestedScreen = SCREEN_HOME;
}

void MainScene::showUnitNotices() {
    // What a transfer learnt of the unit on its own (a leftover the unit will not delete) is said
    // on the screen shown until the user closes it, one at a time: boxes stacked on one spot would
    // hide all but the last, and the next one's touch would close the one beneath unread.
    for (UnitNotices::Notice& taken : UnitNotices::take()) {
        Notice notice{std::move(taken.text), std::move(taken.cause)};
        // shownNotice keeps its value after its box is gone, so it counts only while noticeBox
        // exists. A notice already read and closed can therefore be shown again if it is reported
        // anew.
        const bool said =
            (noticeBox && notice == shownNotice) ||
            std::find(waitingNotices.begin(), waitingNotices.end(), notice) != waitingNotices.end();
        // Once kMostWaiting notices are queued, further ones are dropped, which bounds the queue
        // however many are reported.
        if (!said && waitingNotices.size() < UnitNotices::kMostWaiting)
            waitingNotices.push_back(std::move(notice));
    }
    fw::CCNode* host = currentLayer ? static_cast<fw::CCNode*>(currentLayer) : this;
    if (noticeBox && noticeBox->awaitsDismissal()) {
        // A new screen took the place of the one it was said on: it stays, unread, on the new one.
        if (noticeBox->getParent() != host) {
            // Moved without cleanup, because the box goes on living under its new parent. The
            // reference held here keeps it alive between the two calls.
            noticeBox->removeFromParentAndCleanup(false);
            host->addChild(noticeBox, kNoticeZ);
        }
        return;
    }
    // Reached only when the box no longer waits for the user. The next waiting notice, if there is
    // one, is put up in the same call.
    if (noticeBox) {
        // Read and closed: its box goes.
        noticeBox->removeFromParentAndCleanup(true);
        noticeBox->release();
        noticeBox = nullptr;
    }
    if (waitingNotices.empty()) return;
    RZ4MessageBox* box = RZ4MessageBox::create("");
    if (!box) return;
    // The scene's own reference: the box outlives the removal of the screen it sits on and can
    // still be asked in the next frame whether it was dismissed.
    box->retain();
    noticeBox = box;
    shownNotice = std::move(waitingNotices.front());
    waitingNotices.pop_front();
    const fw::CCSize size = fw::CCDirector::sharedDirector()->getVisibleSize();
    box->setPosition(fw::CCPoint(size.width * 0.5f, size.height * 0.5f));
    host->addChild(box, kNoticeZ);
    box->displayMessage(shownNotice.text, RZ4MessageBox::kUntilDismissed, shownNotice.cause);
}

void MainScene::subscribe() {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    auto text = [&](std::unique_ptr<OV4GuiSVString>& binding, const char* vd, const char* object,
                    const char* sv, void (MainScene::*handler)(std::string), CONTROL_TYPE type) {
        // A binding that exists is kept, so a second connect without an unsubscribe in between
        // does not create it twice.
        if (binding) return;
        if (handler) {
            binding.reset(OV4GuiSVString::create(
                manager, unitPath(vd, object, sv),
                [this, handler](std::string v) { (this->*handler)(std::move(v)); }, type));
        } else {
            // For variables without a handler in the scene, such as WizardEvent, which is only
            // written here. The cast selects the overload taking a string pointer, since a bare
            // nullptr could also match a callback parameter.
            binding.reset(OV4GuiSVString::create(manager, unitPath(vd, object, sv),
                                                 static_cast<std::string*>(nullptr), type));
        }
        binding->suppressResubscribe();
    };
    text(configStringSV, "Node", "Wizard", "LoadedConfigString", &MainScene::configStringSVChanged,
         CT_SUBSCRIBE_NOTIFY_ALL);
    text(wizardStateSV, "Node", "Wizard", "WizardState", &MainScene::wizardStateSVChanged, CT_SUBSCRIBE);
    text(wizardExitSV, "Node", "Wizard", "WizardExit", &MainScene::wizardExitSVChanged, CT_SUBSCRIBE);
    text(wizardEventSV, "Node", "Wizard", "WizardEvent", nullptr, CT_SUBSCRIBE);
    text(lastLoadStatusSV, "Node", "Wizard", "LastLoadStatus", nullptr, CT_SUBSCRIBE);
    if (!currentPresetSV) {
        currentPresetSV.reset(OV4GuiSVUnits<int>::create(
            manager, unitPath("Storage", "Presets", "CurrentPreset"),
            [this](int n) { currentPresetSVChanged(n); }, CT_SUBSCRIBE));
        currentPresetSV->suppressResubscribe();
    }
    text(changedSV, "Storage", "Presets", "Changed", &MainScene::changedSVChanged, CT_SUBSCRIBE);
    // A second connect must not bind the mini meters twice.
    if (menuBar && !(menuBar->getMiniMeters() && menuBar->getMiniMeters()->isSubscribed()))
        menuBar->subscribe();
}

void MainScene::unsubscribe() {
    configStringSV.reset();
    wizardStateSV.reset();
    wizardExitSV.reset();
    wizardEventSV.reset();
    lastLoadStatusSV.reset();
    changedSV.reset();
    currentPresetSV.reset();
    presetNameSV.reset();
    // deriveSignalChain sets the GEQ and mixer modes to 1 or 2, so 0 there means that no
    // configuration is known, and the next unit's first one counts as a change.
    signalChain.geqMode = signalChain.mixerMode = signalChain.crossoverConfig = 0;
    // Without this, a next unit sending the same string would be taken for a repetition, and the
    // cleared signal chain would never be filled again.
    configReport.clear();
    for (int& type : signalChain.outputPeqTypes) type = 0;
    // -1 stands for no preset reported yet; deriveSignalChain asks for no resubscription while it
    // holds.
    presetNumber = -1;
    presetName.clear();
    // Gains kept for a quick curve's restore belong to this unit's connection.
    QuickCurveMemory::forgetAll();
    if (menuBar) menuBar->unsubscribe();
}

// Releases the bindings only. The move to discovery comes from update, which finds the unit no
// longer connected.
void MainScene::onDisconnect() {
    unsubscribe();
}

void MainScene::configStringSVChanged(std::string text) {
    // The binding reports every repetition. A unit repeating its string, or flooding it, must not
    // cost a parse, a resubscription and a rebuild of the home screen's bindings each time.
    if (text.empty() || text == configReport) return;
    // Remembered before parsing, so a string that cannot be parsed is reported once and then
    // skipped as a repetition until a different one arrives.
    configReport = text;
    // A string the model cannot parse would leave it half-built; parse it into a scratch model so
    // the model and everything derived from it keep the last good configuration.
    KovWizardGuiHelper parsed;
    try {
        parsed.setConfigString(text);
    } catch (std::exception const& e) {
        report(std::string("MainScene: configuration string ignored: ") + e.what());
        return;
    }
    signalChain.wizardHelper = std::move(parsed);
    deriveSignalChain();
}

void MainScene::deriveSignalChain() {
    int peqTypes[3];
    KovWizardGuiHelper& helper = signalChain.wizardHelper;
    for (int i = 0; i < 3; ++i) peqTypes[i] = peqTypeForPeqObject(helper, kOutputPeqNames[i]);
    signalChain.mixerMode = helper.pcFindPoFromName("StereoMixer") ? 1 : 2;
    const int geq = helper.pcFindPoFromName("StereoGEQ") ? 1 : 2;
    const int crossover = crossoverLayout(helper);

    bool sentHome = false;
    // A GEQ screen that is open was built for the old layout, so it is left for home. unitSwitch
    // makes sure that a refused entry cannot keep it open.
    if (geq != signalChain.geqMode) {
        signalChain.geqMode = geq;
        if (currentScreen == SCREEN_GEQ) {
            requestedScreen = SCREEN_HOME;
            unitSwitch = sentHome = true;
        }
    }
    if (crossover != signalChain.crossoverConfig) {
        signalChain.crossoverConfig = crossover;
        if (isOutputScreen(currentScreen)) {
            requestedScreen = SCREEN_HOME;
            unitSwitch = sentHome = true;
        }
    }
    // A switch home subscribes a new screen anyway, so the bindings are renewed only if none was
    // requested here, and only once a preset number is known.
    if (!sentHome && presetNumber != -1) resubscribeRequested = true;
    std::copy(std::begin(peqTypes), std::end(peqTypes), signalChain.outputPeqTypes);

    if (currentScreen == SCREEN_HOME && currentLayer) {
        // The on/off mirrors follow the processing objects of the configuration, so they are
        // rebuilt at once, with signalChain already complete. A failure is reported, and the new
        // configuration stays in force.
        try {
            ScreenTable::rebuildOnOff(*currentLayer);
        } catch (std::exception const& e) {
            report(std::string("MainScene: the home screen's bindings failed: ") + e.what());
        }
    }
}

void MainScene::wizardStateSVChanged(std::string name) {
    auto found = wizardStateNames.find(name);
    // A known name that differs from the current page opens the wizard from whatever screen is
    // shown: "AutoEQResult" requests state 44. If 44 is already current, the code goes on and
    // returns at the next test, since the name is not "Inactive".
    if (found != wizardStateNames.end() && found->second != currentWizardState) {
        requestedWizardState = found->second;
        requestedScreen = SCREEN_WIZARD;
        unitSwitch = true;
        return;
    }
    // From here on only "Inactive" matters, and only on pages up to WIZARD_LAST_UNIT_PAGE; later
    // pages stay open when the unit's wizard stops.
    if (currentScreen != SCREEN_WIZARD || name != "Inactive" || currentWizardState > WIZARD_LAST_UNIT_PAGE)
        return;
    unitSwitch = true;
    // An exit leads home. Otherwise the page decides: 60 (PromptUsingSubs) lies within 47 to 88
    // and returns to the setup menu, while 44 (AutoEQResult) or 100 (ZRNResult) returns to the
    // main menu.
    if (wizardExit) {
        requestedWizardState = WIZARD_NONE;
        requestedScreen = SCREEN_HOME;
    } else if (currentWizardState >= kFirstSetupWizardState && currentWizardState <= kLastSetupWizardState) {
        requestedWizardState = WIZARD_SETUP_MENU;
    } else {
        requestedWizardState = WIZARD_MAIN_MENU;
    }
}

void MainScene::wizardExitSVChanged(std::string value) {
    // Only stored here and read when "Inactive" arrives, so the unit's exit report has to come
    // before that one to have an effect.
    wizardExit = value == "Yes";
}

void MainScene::currentPresetSVChanged(int number) {
    presetNumber = number;
    // The old name goes at once, so it is never shown beside the new number while the new name is
    // still on its way.
    presetName.clear();
    presetNameSV.reset();
    try {
        // Each preset has a name variable of its own, Name_12 for preset 12, so a new number needs
        // a new binding. If that fails, the number is kept and the name stays empty.
        presetNameSV.reset(OV4GuiSVString::create(
            *ControlLayer::getCtrlMgr(), unitPath("Storage", "Presets", "Name_" + std::to_string(number)),
            [this](std::string name) { currentNameSVChanged(std::move(name)); }, CT_SUBSCRIBE));
        presetNameSV->suppressResubscribe();
    } catch (std::exception const& e) {
        report(std::string("MainScene: the preset name cannot be bound: ") + e.what());
    }
    if (menuBar) menuBar->refresh();
}

void MainScene::changedSVChanged(std::string value) {
    presetChanged = value == "Changed";
    if (menuBar) menuBar->refresh();
}

void MainScene::currentNameSVChanged(std::string name) {
    presetName = std::move(name);
    if (menuBar) menuBar->refresh();
}

// Without a binding, that is before a connect or after unsubscribe, this and the three event
// setters below do nothing.
void MainScene::setWizardStateSV(std::string state) {
    if (wizardStateSV) wizardStateSV->setValue(std::move(state));
}

void MainScene::setWizardEventNext() {
    if (wizardEventSV) wizardEventSV->setValue("Next");
}

void MainScene::setWizardEventPrevious() {
    if (wizardEventSV) wizardEventSV->setValue("Previous");
}

void MainScene::setWizardEventCancel() {
    if (wizardEventSV) wizardEventSV->setValue("Cancel");
}

std::string MainScene::GetPresetName() const {
    // Numbers outside 1 to 100, including the -1 for no report, yield an empty name here and 0 in
    // GetPresetNum.
    return presetNumber >= 1 && presetNumber <= 100 ? presetName : std::string();
}

int MainScene::GetPresetNum() const {
    return presetNumber >= 1 && presetNumber <= 100 ? presetNumber : 0;
}

int MainScene::GetPresetState() const {
    // An unsaved change takes precedence over the number: preset 80 gives 1 as stored and 2 once
    // changed, while preset 75 as stored gives 0.
    if (presetChanged) return 2;
    return presetNumber > 75 ? 1 : 0;
}

// ============================================================================================
// Diagnostics
// ============================================================================================

void MainScene::setErrorReporter(ErrorReporter reporter) {
    _reporter = std::move(reporter);
}

void MainScene::report(std::string const& text) const {
    // Until a reporter is set, messages go to the diagnostics log, so failures early in the
    // scene's life are not lost.
    if (_reporter) {
        _reporter(text);
    } else {
        diag::error(text);
    }
}
