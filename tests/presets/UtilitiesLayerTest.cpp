// The utilities screen with its shipped panel, shown by the main scene as screen 5 for the unit's
// record, with a scripted firmware service whose reports the scene's drain hands over, and a
// settings store in a private folder. The clock is stepped through the director.
#include "tests/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/panel/PanelLoader.h"
#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCIMEDispatcher.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/resources/CCUserDefault.h"
#include "framework/model/runtime/CCDirector.h"
#include "presets/UtilitiesLayer.h"
#include "shell/FirmwareService.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/MainScene.h"
#include "shell/MenuBarLayer.h"
#include "shell/ProxySettings.h"
#include "shell/RZ4MessageBox.h"
#include "shell/ScreenTable.h"
#include "shell/StartLayer.h"
#include "tests/support/LabelLines.h"
#include "tests/support/TempDir.h"

namespace {

/// A firmware service that records the phases started and hands the reports the test queues to its
/// listeners at the scene's next drain.
class ScriptedFirmware : public FirmwareService {
public:
    void start(updatePhase phase) override {
        started.push_back(phase);
        settingsAtStart.push_back(*ProxySettings::getInstance());
    }
    void cancel() override { ++cancels; }
    /// An upload stops until its first byte went (bytesWent), as the update's does.
    bool cancelUpload() override {
        if (!uploadCancellable()) return false;
        ++cancels;
        return true;
    }
    bool uploadCancellable() const override {
        return !started.empty() && started.back() == PHASE_UPLOAD && !bytesWent;
    }
    std::string getImageUrl() const override { return imageUrl; }
    std::string getErrorText() const override { return errorText; }
    std::string getStepText() const override { return stepText; }
    void addListener(FirmwareUpdateListener* listener) override { listeners.push_back(listener); }
    void removeListener(FirmwareUpdateListener* listener) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    void deliverReports(Navigator&) override {
        while (!queued.empty()) {
            auto report = queued.front();
            queued.pop_front();
            for (FirmwareUpdateListener* listener : listeners) report(*listener);
        }
    }
    void progress(int percent) {
        queued.push_back([percent](FirmwareUpdateListener& l) { l.updateProgress(percent); });
    }
    void answer(bool available) {
        queued.push_back(
            [available](FirmwareUpdateListener& l) { l.updateAvailable(available, available ? "x" : ""); });
    }
    void error() {
        queued.push_back([](FirmwareUpdateListener& l) { l.networkError(); });
    }

    std::vector<updatePhase> started;
    std::vector<ProxySettings> settingsAtStart;  ///< the proxy settings each start found
    int cancels = 0;
    bool bytesWent = true;  ///< the upload started sent its first byte
    std::string imageUrl;
    std::string errorText;
    std::string stepText;
    std::vector<FirmwareUpdateListener*> listeners;
    std::deque<std::function<void(FirmwareUpdateListener&)>> queued;
};

const std::vector<std::string> kStatus = {"overLayImage1",
                                          "overLayImage2",
                                          "genericProgressLabel",
                                          "updateProgressLabel",
                                          "downloadingProgressLabel",
                                          "uploadingProgressLabel",
                                          "restartLabel",
                                          "errorLabel",
                                          "deviceRestarting",
                                          "progressMeter",
                                          "OKButton",
                                          "CancelButton"};

class UtilitiesLayerTest : public wizardtest::WizardStageTest {
protected:
    void SetUp() override {
        WizardStageTest::SetUp();
        setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        fw::CCUserDefault::purgeSharedUserDefault();
        *ProxySettings::getInstance() = ProxySettings();
        PanelLoader::getInstance()->layout = 1;
        // The scene keeps its screens only while the unit is connected.
        link = std::make_unique<wizardtest::ConnectedUnit>(
            fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
        ASSERT_TRUE(link->connected);
        ControlServices::_deviceDefinition.name = "Stage Left";
        ControlServices::_deviceDefinition.version = "2.4.1";
        ScreenTable::clear();
        ScreenTable::setCreator(3, [] { return StartLayer::create(); });
        ScreenTable::setCreator(5, [] { return UtilitiesLayer::create(); });
        FirmwareService::setInstance(&firmware);
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        ScreenTable::clear();
        FirmwareService::setInstance(nullptr);
        link.reset();
        fw::CCUserDefault::purgeSharedUserDefault();
        WizardStageTest::TearDown();
    }
    void show() {
        mainScene = MainScene::create();
        fw::CCDirector::sharedDirector()->replaceScene(mainScene);
        step();
        mainScene->requestScreen(5);
        step();
        screen = dynamic_cast<UtilitiesLayer*>(mainScene->getCurrentLayer());
        ASSERT_NE(screen, nullptr);
    }
    fw::CCNode* node(std::string const& id) const {
        auto it = screen->components->find(id);
        return it == screen->components->end() ? nullptr : it->second;
    }
    bool visible(std::string const& id) const {
        fw::CCNode* n = node(id);
        EXPECT_NE(n, nullptr) << id;
        return n && n->isVisible();
    }
    std::string text(std::string const& id) const {
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(node(id));
        return label ? label->getString() : "<none>";
    }
    std::set<std::string> shownStatus() const {
        std::set<std::string> out;
        for (auto const& id : kStatus)
            if (visible(id)) out.insert(id);
        return out;
    }
    /// Frames of the scene: the drain, the screen's poll, the actions.
    void frames(int count = 3) {
        for (int i = 0; i < count; ++i) step(0.03f);
    }
    void press(fw::CCObject* sender) { screen->handleButton(sender, 0); }
    /// Typing, as the keyboard delivers it to the box that holds the focus.
    static void typeText(std::string const& text) {
        fw::CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), int(text.size()));
    }
    bool barLocked() const { return mainScene->getMenuBar()->isLocked(); }
    /// A tap of the finger on the centre of the component, through the touch dispatcher.
    void tapOn(std::string const& id) {
        fw::CCNode* n = node(id);
        ASSERT_NE(n, nullptr) << id;
        const fw::CCRect box = n->boundingBox();
        const fw::CCPoint at = n->getParent()->convertToWorldSpace(
            fw::CCPoint(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
        tap(at.x, at.y);
    }
    /// Focuses the box by a tap and types `text` in place of what it holds.
    void typeInto(std::string const& id, std::string const& text) {
        tapOn(id);
        auto* box = dynamic_cast<RZ4TextBox*>(node(id));
        ASSERT_EQ(RZ4TextBox::hasFocus, box) << id;
        while (box->getCharCount() > 0) box->deleteBackward();
        typeText(text);
    }
    float meter() const { return screen->getProgressMeter()->getPercentValue() * 100.f; }

    testsupport::TempDir settings;
    std::unique_ptr<wizardtest::ConnectedUnit> link;
    ScriptedFirmware firmware;
    MainScene* mainScene = nullptr;
    UtilitiesLayer* screen = nullptr;
};

// --- Values ---

TEST_F(UtilitiesLayerTest, ShowsTheUnitsRecordAndTheApplicationsVersion) {
    show();
    EXPECT_EQ(text("IPAddressValue"), link->unit.address());
    EXPECT_EQ(text("DeviceNameValue"), "Stage Left");
    EXPECT_EQ(text("FirmwareVersionValue"), "2.4.1");
    // The same version as --version and the package: the project's own.
    EXPECT_EQ(text("ApplicationVersionValue"), "v" RZ4_VERSION);
    EXPECT_TRUE(shownStatus().empty());
    EXPECT_EQ(firmware.listeners.size(), 1u);
}

// A unit's name is the unit's to choose: a long one keeps to its column, clear of the proxy's
// switch, and a tap on it says it whole until the user closes it; a name that fits is shown whole
// and a tap says nothing.
TEST_F(UtilitiesLayerTest, AUnitsLongNameKeepsToItsColumnAndATapSaysItWhole) {
    const std::string longName = "Balcony Left Rack RZ4 with a rather long instance name for testing";
    for (std::string const& name : {longName, std::string("Stage Left")}) {
        SCOPED_TRACE(name);
        ControlServices::_deviceDefinition.name = name;
        show();
        const fw::CCRect shown = ClearPlacement::worldFrame(node("DeviceNameValue"));
        EXPECT_LT(shown.getMaxX(), ClearPlacement::worldFrame(node("ProxyEnable")).getMinX());
        RZ4MessageBox* box = screen->getMessageBox();
        ASSERT_NE(box, nullptr);
        tapOn("DeviceNameValue");
        frames();
        if (name == longName) {
            EXPECT_NE(text("DeviceNameValue"), name);
            EXPECT_NE(text("DeviceNameValue").find("..."), std::string::npos) << text("DeviceNameValue");
            EXPECT_EQ(text("DeviceNameValue").rfind("Balcony", 0), 0u) << "its start";
            ASSERT_TRUE(box->isActive());
            EXPECT_EQ(std::string(box->getTitleForState(fw::extension::CCControlStateNormal)->getCString()),
                      "The unit's name");
            EXPECT_EQ(box->shownCause(), name);
            EXPECT_FALSE(ClearPlacement::worldFrame(box).intersectsRect(shown)) << "the name stays in view";
            for (int i = 0; i < 10; ++i) step(1.f);
            EXPECT_TRUE(box->isActive()) << "it stays until the user is done with it";
            tapOn("DeviceNameValue");
            frames();
            EXPECT_FALSE(box->isActive()) << "a tap closes it";
        } else {
            EXPECT_EQ(text("DeviceNameValue"), name);
            EXPECT_FALSE(box->isActive());
        }
        mainScene->requestScreen(3);
        frames(3);
    }
}

TEST_F(UtilitiesLayerTest, AKnownImageOffersTheUpdateAtOnceOtherwiseACheckFirst) {
    for (bool known : {true, false}) {
        SCOPED_TRACE(known);
        firmware.imageUrl = known ? "http://store/image" : "";
        show();
        EXPECT_EQ(visible("updateButton"), known);
        EXPECT_EQ(visible("FirmwareUpdateAvailableLabel"), known);
        EXPECT_EQ(visible("updateWithCheckButton"), !known);
        EXPECT_EQ(visible("FirmwareUpdateLabel"), !known);
        EXPECT_EQ(screen->getActiveUpdateButton(), node(known ? "updateButton" : "updateWithCheckButton"));
        mainScene->requestScreen(3);  // leave, so the next show makes a new screen
        frames(3);
    }
    EXPECT_TRUE(firmware.listeners.empty());
}

// --- The update ---

TEST_F(UtilitiesLayerTest, TheUpdateFollowsTheReportsPhaseByPhase) {
    using Status = std::set<std::string>;
    auto with = [](Status s) {
        s.insert({"overLayImage1", "overLayImage2"});
        return s;
    };
    struct Step {
        std::string what;
        std::function<void()> act;
        Status shown;
        float meterShown;  // -1: the meter is hidden
        int phase;
        bool locked;
        std::vector<updatePhase> started;
    };
    using Steps = std::vector<Step>;
    struct Script {
        std::string name;
        Steps steps;
    };
    auto pressUpdate = [&] { press(screen->getActiveUpdateButton()); };
    auto pressOk = [&] { press(screen->getOkButton()); };
    auto key = [](fw::ccKeypadMSGType type) {
        return [type] { fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(type); };
    };
    auto nothing = [] {};
    const std::vector<updatePhase> C = {PHASE_CHECK}, CD = {PHASE_CHECK, PHASE_DOWNLOAD},
                                   CDU = {PHASE_CHECK, PHASE_DOWNLOAD, PHASE_UPLOAD};
    // Until the upload begins the update can be cancelled.
    const Status checking = with({"updateProgressLabel", "progressMeter", "CancelButton"});
    const Status downloading = with({"downloadingProgressLabel", "progressMeter", "CancelButton"});
    const Status uploading = with({"uploadingProgressLabel", "progressMeter"});
    // Until the upload's first byte goes it can be cancelled too.
    const Status connecting = with({"uploadingProgressLabel", "progressMeter", "CancelButton"});
    const Status failed = with({"errorLabel", "OKButton"});
    // An outcome with "OK" holds the menu bar until it is pressed, as a refusal does.
    // The button shows the overlays and the meter at once and starts the check 0.05 s later.
    const Steps checks = {{"button",
                           pressUpdate,
                           with({"genericProgressLabel", "progressMeter", "CancelButton"}),
                           0,
                           0,
                           false,
                           {}},
                          {"after the delay", nothing, checking, 0, 1, true, C}};
    const Step newer = {"newer", [&] { firmware.answer(true); }, downloading, 0, 3, true, CD};
    const Step downloaded = {"downloaded", [&] { firmware.progress(100); }, uploading, 0, 4, true, CDU};
    auto then = [](Steps first, Steps const& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    // clang-format off
    const std::vector<Script> scripts = {
        {"no update", then(checks, {
            {"no newer", [&] { firmware.answer(false); }, with({"restartLabel", "OKButton"}), -1, 0, true, C},
            {"OK", pressOk, {}, -1, 0, false, C}})},
        // The outcome's only button answers Return and Escape too.
        {"no update, Return", then(checks, {
            {"no newer", [&] { firmware.answer(false); }, with({"restartLabel", "OKButton"}), -1, 0, true, C},
            {"Return", key(fw::kTypeReturnClicked), {}, -1, 0, false, C}})},
        {"error, Escape", then(checks, {
            {"error", [&] { firmware.error(); }, failed, -1, 0, true, C},
            {"Escape", key(fw::kTypeEscapeClicked), {}, -1, 0, false, C}})},
        {"update", then(checks, {
            newer,
            {"37 %", [&] { firmware.progress(37); }, downloading, 37, 3, true, CD},
            {"button ignored", pressUpdate, downloading, 37, 3, true, CD},
            {"Return ignored while it runs", key(fw::kTypeReturnClicked), downloading, 37, 3, true, CD},
            downloaded,
            {"upload 37 %", [&] { firmware.progress(37); }, uploading, 37, 4, true, CDU},
            // Once the unit is being sent the image, nothing stops the update.
            {"keys ignored while uploading", [&] { key(fw::kTypeEscapeClicked)(); key(fw::kTypeReturnClicked)(); },
             uploading, 37, 4, true, CDU},
            {"cancel ignored while uploading", [&] { screen->cancelUpdate(); }, uploading, 37, 4, true, CDU},
            // The unit has all the data but has not answered yet: no success before it does.
            {"upload 99 %", [&] { firmware.progress(99); }, uploading, 99, 4, true, CDU},
            {"uploaded", [&] { firmware.progress(100); }, with({"deviceRestarting"}), -1, 0, false, CDU}})},
        // The restart said may still not come (the unit holds another copy's image): the screen
        // then says why instead.
        {"not restarted after all", then(checks, {
            newer, downloaded,
            {"uploaded", [&] { firmware.progress(100); }, with({"deviceRestarting"}), -1, 0, false, CDU},
            {"no reboot", [&] { firmware.error(); }, failed, -1, 0, true, CDU},
            {"OK", pressOk, {}, -1, 0, false, CDU}})},
        {"error while checking", then(checks, {
            {"error", [&] { firmware.error(); }, failed, -1, 0, true, C},
            // A later answer (the scene's check at connect, or a second check) starts nothing.
            {"late answer", [&] { firmware.answer(true); }, failed, -1, 0, true, C},
            {"OK", pressOk, {}, -1, 0, false, C},
            // The button works again, and the new check waits for its own answer.
            {"button again", pressUpdate, with({"genericProgressLabel", "progressMeter", "CancelButton"}), 0, 0, false,
             C},
            {"checks again", nothing, checking, 0, 1, true, {PHASE_CHECK, PHASE_CHECK}}})},
        {"error while downloading", then(checks, {
            newer,
            {"50 %", [&] { firmware.progress(50); }, downloading, 50, 3, true, CD},
            {"error", [&] { firmware.error(); }, failed, -1, 0, true, CD},
            {"late 100 %", [&] { firmware.progress(100); }, failed, -1, 0, true, CD},
            // Under the outcome the button does nothing: a check would draw over it.
            {"button under the outcome", pressUpdate, failed, -1, 0, true, CD},
            {"OK", pressOk, {}, -1, 0, false, CD},
            {"button again", pressUpdate, with({"genericProgressLabel", "progressMeter", "CancelButton"}), 0, 0, false,
             CD},
            {"checks again", nothing, checking, 0, 1, true, {PHASE_CHECK, PHASE_DOWNLOAD, PHASE_CHECK}}})},
        // Cancel (or Escape) ends a check or a download at once and frees the screen; what the
        // stopped phase might still report starts nothing.
        {"cancel while checking", then(checks, {
            {"Cancel", [&] { press(screen->getCancelButton()); }, {}, -1, 0, false, C},
            {"late answer", [&] { firmware.answer(true); }, {}, -1, 0, false, C}})},
        {"Escape while downloading", then(checks, {
            newer,
            {"2 %", [&] { firmware.progress(2); }, downloading, 2, 3, true, CD},
            {"Escape", key(fw::kTypeEscapeClicked), {}, -1, 0, false, CD},
            {"late 100 %", [&] { firmware.progress(100); }, {}, -1, 0, false, CD},
            {"button again", pressUpdate, with({"genericProgressLabel", "progressMeter", "CancelButton"}), 0, 0, false,
             CD}})},
        {"cancel before the check starts", {
            {"button", pressUpdate, with({"genericProgressLabel", "progressMeter", "CancelButton"}), 0, 0, false, {}},
            {"Cancel", [&] { press(screen->getCancelButton()); }, {}, -1, 0, false, {}}}},
        {"Escape while the upload connects", then(checks, {
            newer,
            {"no byte sent yet", [&] { firmware.bytesWent = false; }, downloading, 0, 3, true, CD},
            {"downloaded", [&] { firmware.progress(100); }, connecting, 0, 4, true, CDU},
            {"Escape", key(fw::kTypeEscapeClicked), {}, -1, 0, false, CDU},
            {"button again", pressUpdate, with({"genericProgressLabel", "progressMeter", "CancelButton"}), 0, 0, false,
             CDU}})},
        {"cancel once the upload's first byte went", then(checks, {
            newer,
            {"no byte sent yet", [&] { firmware.bytesWent = false; }, downloading, 0, 3, true, CD},
            {"downloaded", [&] { firmware.progress(100); }, connecting, 0, 4, true, CDU},
            {"first byte", [&] { firmware.bytesWent = true; firmware.progress(1); }, uploading, 1, 4, true, CDU},
            {"Escape ignored", key(fw::kTypeEscapeClicked), uploading, 1, 4, true, CDU},
            {"uploaded", [&] { firmware.progress(100); }, with({"deviceRestarting"}), -1, 0, false, CDU}})},
        {"error while uploading", then(checks, {
            newer, downloaded,
            {"error", [&] { firmware.error(); }, failed, -1, 0, true, CDU},
            {"OK", pressOk, {}, -1, 0, false, CDU}})},
    };
    // clang-format on
    for (Script const& script : scripts) {
        SCOPED_TRACE(script.name);
        firmware.started.clear();
        firmware.cancels = 0;
        firmware.bytesWent = true;
        show();
        for (Step const& s : script.steps) {
            SCOPED_TRACE(s.what);
            s.act();
            // The button's start waits 0.05 s: one frame shows the overlays, the next ones start.
            frames(s.what == "button" || s.what == "button again" ? 0 : 3);
            EXPECT_EQ(shownStatus(), s.shown);
            if (s.meterShown >= 0) {
                EXPECT_FLOAT_EQ(meter(), s.meterShown);
            }
            EXPECT_EQ(screen->getPhase(), s.phase);
            EXPECT_EQ(barLocked(), s.locked);
            EXPECT_EQ(firmware.started, s.started);
        }
        EXPECT_EQ(firmware.cancels, (script.name.find("ancel") != std::string::npos &&
                                     script.name.find("went") == std::string::npos) ||
                                            script.name.find("Escape while") != std::string::npos
                                        ? 1
                                        : 0);
        mainScene->requestScreen(3);
        frames(3);
        EXPECT_FALSE(barLocked()) << "leaving the screen unlocks the bar";
    }
}

TEST_F(UtilitiesLayerTest, TheErrorLineSaysWhatTheServiceReportsOrKeepsThePanelsText) {
    const std::string panelText = "The update failed: no connection";
    for (std::string const& said : {std::string("The update list is not readable"), std::string()}) {
        SCOPED_TRACE(said);
        show();
        ASSERT_EQ(text("errorLabel"), panelText);
        firmware.errorText = said;
        press(screen->getActiveUpdateButton());
        frames();
        firmware.error();
        frames();
        EXPECT_TRUE(visible("errorLabel"));
        EXPECT_EQ(text("errorLabel"), said.empty() ? panelText : said);
    }
}

// While uploading, the line above the meter says which of the upload's steps it shows: the sending,
// then the reading back of the unit's copy, the meter starting again; the next upload says that it
// sends again.
TEST_F(UtilitiesLayerTest, TheUploadLineSaysWhetherTheImageIsSentOrCheckedOnTheUnit) {
    fw::CCUserDefault::sharedUserDefault()->setBoolForKey("FWUpdateAvailable", true);
    firmware.imageUrl = "x";
    show();
    const std::string sending = text("uploadingProgressLabel");
    ASSERT_EQ(sending, "Sending the firmware to the unit");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        firmware.stepText.clear();  // a start clears it
        press(screen->getActiveUpdateButton());
        frames(3);
        firmware.progress(100);
        frames(3);
        ASSERT_EQ(screen->getPhase(), UtilitiesLayer::PHASE_UPLOADING);
        firmware.progress(60);
        frames(3);
        EXPECT_EQ(text("uploadingProgressLabel"), sending);
        firmware.stepText = "Checking the firmware on the unit";
        firmware.progress(0);
        frames(3);
        EXPECT_EQ(text("uploadingProgressLabel"), firmware.stepText);
        EXPECT_FLOAT_EQ(meter(), 0.f);
        // The copy read back is not the image sent.
        firmware.error();
        frames(3);
        ASSERT_TRUE(visible("errorLabel"));
        press(screen->getOkButton());
        frames(3);
    }
}

// A reason of any length stays on the panel, above OK: a short one where the panel puts the line.
TEST_F(UtilitiesLayerTest, AReasonOfAnyLengthStaysInsideThePanelAboveOk) {
    const std::string words = "The firmware image is not valid: it is damaged: ";
    for (int repeats : {0, 1, 3, 12}) {
        SCOPED_TRACE(repeats);
        firmware.errorText = "The unit refused the firmware";
        for (int i = 0; i < repeats; ++i) firmware.errorText += " " + words;
        show();
        const fw::CCPoint home = node("errorLabel")->getPosition();
        press(screen->getActiveUpdateButton());
        frames();
        firmware.error();
        frames();
        const fw::CCRect line = node("errorLabel")->boundingBox();
        const fw::CCRect panel = node("overLayImage2")->boundingBox();
        const fw::CCRect ok = node("OKButton")->boundingBox();
        EXPECT_LE(line.getMaxY(), panel.getMaxY());
        EXPECT_GE(line.getMinY(), ok.getMaxY());
        EXPECT_GE(line.getMinX(), panel.getMinX());
        EXPECT_LE(line.getMaxX(), panel.getMaxX());
        if (repeats == 0) EXPECT_EQ(node("errorLabel")->getPosition().y, home.y);
        press(screen->getOkButton());
    }
}

// A message just too long for one line breaks into even lines: its last words are not cut off from
// the phrase they end.
TEST_F(UtilitiesLayerTest, TheRefusedPortMessageBreaksIntoEvenLinesKeepingFromOneTo65535Whole) {
    show();
    auto* port = dynamic_cast<RZ4TextBox*>(node("ProxyPort"));
    port->setFocus(true);
    while (port->getCharCount() > 0) port->deleteBackward();
    typeText("0\r");
    ASSERT_EQ(text("errorLabel"), "0 is not a port. The proxy port must be a number from 1 to 65535");
    auto* label = dynamic_cast<fw::CCLabelBMFont*>(node("errorLabel"));
    ASSERT_NE(label, nullptr);
    const std::vector<std::string> lines = testsupport::drawnLines(*label);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[1].find("from1to65535"), std::string::npos) << ::testing::PrintToString(lines);
    const fw::CCRect line = label->boundingBox();
    const fw::CCRect panel = node("overLayImage2")->boundingBox();
    EXPECT_GE(line.getMinX(), panel.getMinX());
    EXPECT_LE(line.getMaxX(), panel.getMaxX());
    EXPECT_GE(line.getMinY(), node("OKButton")->boundingBox().getMaxY());
    press(screen->getOkButton());
}

TEST_F(UtilitiesLayerTest, WithAnUpdateKnownAvailableTheButtonGoesStraightToTheDownload) {
    fw::CCUserDefault::sharedUserDefault()->setBoolForKey("FWUpdateAvailable", true);
    show();
    press(screen->getActiveUpdateButton());
    frames();
    EXPECT_EQ(screen->getPhase(), 3);
    EXPECT_EQ(firmware.started, (std::vector<updatePhase>{PHASE_DOWNLOAD}));
    EXPECT_TRUE(barLocked());
    // No image is known to fetch: the service says so, and the screen ends the update.
    firmware.error();
    frames();
    EXPECT_TRUE(visible("errorLabel"));
    EXPECT_EQ(screen->getPhase(), 0);
    EXPECT_TRUE(barLocked()) << "until OK";
    press(screen->getOkButton());
    EXPECT_FALSE(barLocked());
}

// --- Settings ---

TEST_F(UtilitiesLayerTest, TheCheckToggleFlipsTheCheckAtConnectSetting) {
    show();
    EXPECT_FALSE(screen->getCheckButton()->isSelected());
    for (bool expected : {true, false}) {
        press(screen->getCheckButton());
        EXPECT_EQ(screen->getCheckButton()->isSelected(), expected);
        EXPECT_EQ(fw::CCUserDefault::sharedUserDefault()->getBoolForKey("checkOnstart", !expected), expected);
    }
}

TEST_F(UtilitiesLayerTest, EachProxyControlStoresItsValueAndSavesAllSettings) {
    ProxySettings& shared = *ProxySettings::getInstance();
    shared.proxyUser = "kept";
    shared.save();
    show();
    auto* enable = dynamic_cast<RZ4ControlButton*>(node("ProxyEnable"));
    auto* authentication = dynamic_cast<RZ4ControlButton*>(node("ProxyAuthentication"));
    auto box = [&](char const* id) { return dynamic_cast<RZ4TextBox*>(node(id)); };
    EXPECT_EQ(std::string(box("ProxyUser")->getContentText()), "kept");

    struct Entry {
        char const* id;
        char const* text;
        unsigned int event;
    };
    for (Entry const& e : {Entry{"ProxyIP", "10.0.0.8", RZ4TextBox::kRZ4TextBoxEventEnter},
                           Entry{"ProxyPort", "3128", RZ4TextBox::kRZ4TextBoxEventFocusLost},
                           Entry{"ProxyUser", "operator", RZ4TextBox::kRZ4TextBoxEventEnter},
                           Entry{"ProxyPassword", "s3cret", RZ4TextBox::kRZ4TextBoxEventFocusLost}}) {
        RZ4TextBox* b = box(e.id);
        b->setFocus(true);
        while (b->getCharCount() > 0) b->deleteBackward();
        typeText(e.text);
        if (e.event == RZ4TextBox::kRZ4TextBoxEventEnter)
            typeText("\r");
        else
            b->setFocus(false);
    }
    // With an address, the proxy can be turned on.
    screen->proxyHandleButton(enable, 0);
    screen->proxyHandleButton(authentication, 0);
    ProxySettings read;
    EXPECT_TRUE(read.proxyEnable);
    EXPECT_TRUE(read.proxyAuthentication);
    EXPECT_EQ(read.proxyIP, "10.0.0.8");
    EXPECT_EQ(read.proxyPort, "3128");
    EXPECT_EQ(read.proxyUser, "operator");
    EXPECT_EQ(read.proxyPassword, "s3cret");
    EXPECT_TRUE(enable->isSelected());
    auto* mask = dynamic_cast<fw::CCLabelProtocol*>(box("ProxyPassword")->getLabel());
    EXPECT_EQ(std::string(mask->getString()), "******");

    // Another sender saves the values as they are, here after the store was changed behind it.
    fw::CCUserDefault::sharedUserDefault()->setStringForKey("ProxyIP", "changed");
    fw::CCNode other;
    other.setTag(9);
    screen->proxyHandleButton(&other, 0);
    EXPECT_EQ(ProxySettings().proxyIP, "10.0.0.8");
    fw::CCUserDefault::sharedUserDefault()->setStringForKey("ProxyIP", "changed");
    screen->proxyOnEnterPressed(&other, 0);
    EXPECT_EQ(ProxySettings().proxyIP, "10.0.0.8");
}

TEST_F(UtilitiesLayerTest, APortOutsideOneTo65535IsRefusedAndSaidAndTheSavedPortShowsAgain) {
    const std::string panelText = "The update failed: no connection";
    // Refused whole: never a port made of some of its digits ("8.5" is not 85); the message names
    // what could not be read, as a delay box's does, or the number out of range.
    const std::string rule = ". The proxy port must be a number from 1 to 65535";
    const struct {
        char const* typed;
        std::string said;
    } cases[] = {
        {"0", "0 is not a port" + rule},
        {"65536", "65536 is not a port" + rule},
        {"70000", "70000 is not a port" + rule},
        {"-80", "-80 is not a port" + rule},
        {"99999999999999999999", "999999999999... is not a port" + rule},
        {"8.5", "\".\" is not part of a whole number" + rule},
        {"8,5", "\",\" is not part of a whole number" + rule},
        {"12ms", "\"ms\" is not part of a whole number" + rule},
        {"1e3", "\"e\" is not part of a whole number" + rule},
        {"80a", "\"a\" is not part of a whole number" + rule},
        {"4 2", "A blank cannot be in a whole number" + rule},
        {"-", "A whole number needs a digit" + rule},
    };
    for (auto const& c : cases) {
        char const* typed = c.typed;
        SCOPED_TRACE(typed);
        ProxySettings& shared = *ProxySettings::getInstance();
        shared.proxyPort = "8080";
        shared.save();
        show();
        auto* port = dynamic_cast<RZ4TextBox*>(node("ProxyPort"));
        port->setFocus(true);
        while (port->getCharCount() > 0) port->deleteBackward();
        typeText(std::string(typed) + "\r");
        // Kept as typed, all selected, while the panel says why and has the keys.
        EXPECT_EQ(std::string(port->getContentText()), typed);
        EXPECT_EQ(port->getSelectionEnd() - port->getSelectionStart(), std::string(typed).size());
        EXPECT_NE(RZ4TextBox::hasFocus, port);
        EXPECT_EQ(ProxySettings().proxyPort, "8080");
        // The panel without the shade, clear of the box: the refused text stays in view.
        EXPECT_EQ(shownStatus(), (std::set<std::string>{"overLayImage2", "errorLabel", "OKButton"}));
        EXPECT_FALSE(ClearPlacement::worldFrame(node("overLayImage2"))
                         .intersectsRect(ClearPlacement::worldFrame(port)));
        EXPECT_EQ(text("errorLabel"), c.said);
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeReturnClicked);
        EXPECT_EQ(shownStatus(), std::set<std::string>{}) << "Return presses OK";
        // Then the box has the focus back, the text still selected; Escape gives the saved port back.
        frames();
        EXPECT_EQ(RZ4TextBox::hasFocus, port);
        EXPECT_EQ(std::string(port->getContentText()), typed);
        EXPECT_EQ(port->getSelectionEnd() - port->getSelectionStart(), std::string(typed).size());
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        EXPECT_EQ(std::string(port->getContentText()), "8080");

        // The message lent the error line its text only for itself.
        firmware.errorText.clear();
        press(screen->getActiveUpdateButton());
        frames();
        firmware.error();
        frames();
        EXPECT_EQ(text("errorLabel"), panelText);
        press(screen->getOkButton());
    }
}

// A port with a leading zero is still that number; an empty port is none of its own: saved empty,
// the box shows the default port it stands for (the placeholder), and Return ends the entry.
TEST_F(UtilitiesLayerTest, ALeadingZeroIsTheSameNumberAndAnEmptyPortIsSavedAsNoneShowingTheDefault) {
    ProxySettings& shared = *ProxySettings::getInstance();
    shared = ProxySettings();
    shared.proxyPort = "3128";
    shared.save();
    show();
    auto* port = dynamic_cast<RZ4TextBox*>(node("ProxyPort"));
    EXPECT_EQ(std::string(port->getPlaceHolder()), "8080");
    typeInto("ProxyPort", "080\r");
    EXPECT_EQ(std::string(port->getContentText()), "80");
    EXPECT_EQ(ProxySettings().proxyPort, "80");

    typeInto("ProxyPort", "\r");
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr) << "Return ends the entry";
    EXPECT_EQ(ProxySettings().proxyPort, "");
    EXPECT_EQ(std::string(port->getContentText()), "");
    auto* label = dynamic_cast<fw::CCLabelProtocol*>(port->getLabel());
    EXPECT_EQ(std::string(label->getString()), "8080");
    EXPECT_EQ(shownStatus(), std::set<std::string>{}) << "no refusal";
    // Escape now has nothing to take back: the box still shows what is saved.
    fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    EXPECT_EQ(std::string(port->getContentText()), "");
    EXPECT_EQ(ProxySettings().proxyPort, "");
}

// Without an address a proxy in use would send every transfer direct, unsaid: it cannot be turned
// on, nor its address emptied while it is on.
TEST_F(UtilitiesLayerTest, TheProxyCannotBeOnWithoutAnAddressAndTheScreenSaysSo) {
    const std::set<std::string> refusal = {"overLayImage1", "overLayImage2", "errorLabel", "OKButton"};
    const std::set<std::string> boxRefusal = {"overLayImage2", "errorLabel", "OKButton"};
    ProxySettings& shared = *ProxySettings::getInstance();
    shared = ProxySettings();
    shared.save();
    show();
    auto* enable = dynamic_cast<RZ4ControlButton*>(node("ProxyEnable"));
    auto* address = dynamic_cast<RZ4TextBox*>(node("ProxyIP"));
    typeInto("ProxyIP", "   \r");  // blanks are no address
    tapOn("ProxyEnable");
    frames();
    EXPECT_EQ(shownStatus(), refusal);
    EXPECT_EQ(text("errorLabel"), "The proxy needs an address before it can be used");
    EXPECT_TRUE(barLocked());
    EXPECT_FALSE(enable->isSelected());
    EXPECT_FALSE(ProxySettings().proxyEnable);
    tapOn("OKButton");
    frames();
    EXPECT_FALSE(barLocked());

    typeInto("ProxyIP", "10.0.0.8\r");
    tapOn("ProxyEnable");
    frames();
    EXPECT_EQ(shownStatus(), std::set<std::string>{});
    EXPECT_TRUE(enable->isSelected());
    EXPECT_TRUE(ProxySettings().proxyEnable);

    typeInto("ProxyIP", "\r");
    EXPECT_EQ(shownStatus(), boxRefusal) << "without the shade over the box it speaks of";
    EXPECT_EQ(text("errorLabel"), "The proxy needs an address before it can be used");
    EXPECT_EQ(std::string(address->getContentText()), "") << "kept as typed, to be mended";
    EXPECT_EQ(ProxySettings().proxyIP, "10.0.0.8");
    tapOn("OKButton");
    frames();
    EXPECT_EQ(RZ4TextBox::hasFocus, address);
    fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    EXPECT_EQ(std::string(address->getContentText()), "10.0.0.8") << "Escape gives the saved one back";
}

// A transfer asks the port the address names over any other: a port goes in one place only, each
// box refuses a second one saying which is there, and the empty Port box shows the port asked.
TEST_F(UtilitiesLayerTest, TheProxysPortIsGivenInOnePlaceAndTheEmptyPortBoxShowsTheOneAsked) {
    const std::set<std::string> boxRefusal = {"overLayImage2", "errorLabel", "OKButton"};
    ProxySettings& shared = *ProxySettings::getInstance();
    shared = ProxySettings();
    shared.proxyIP = "127.0.0.2:3128";
    shared.save();
    show();
    auto* port = dynamic_cast<RZ4TextBox*>(node("ProxyPort"));
    auto* address = dynamic_cast<RZ4TextBox*>(node("ProxyIP"));
    EXPECT_EQ(std::string(port->getPlaceHolder()), "3128") << "an address saved with its port";

    typeInto("ProxyPort", "8087\r");
    EXPECT_EQ(shownStatus(), boxRefusal);
    EXPECT_EQ(text("errorLabel"),
              "The proxy's address names its port (3128): the Port box cannot hold one as well");
    EXPECT_EQ(ProxySettings().proxyPort, "");
    tapOn("OKButton");
    frames();
    EXPECT_EQ(RZ4TextBox::hasFocus, port);
    fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);

    // The port moves out of the address: the grey text follows, and the box then takes one.
    typeInto("ProxyIP", "127.0.0.2\r");
    EXPECT_EQ(std::string(port->getPlaceHolder()), "8080");
    typeInto("ProxyPort", "8087\r");
    EXPECT_EQ(shownStatus(), std::set<std::string>{});
    EXPECT_EQ(ProxySettings().proxyPort, "8087");

    typeInto("ProxyIP", "127.0.0.2:9\r");
    EXPECT_EQ(shownStatus(), boxRefusal);
    EXPECT_EQ(text("errorLabel"),
              "The Port box holds the proxy's port (8087): the address cannot name one as well");
    EXPECT_EQ(ProxySettings().proxyIP, "127.0.0.2");
    tapOn("OKButton");
    frames();
    EXPECT_EQ(RZ4TextBox::hasFocus, address);
    fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    EXPECT_EQ(std::string(address->getContentText()), "127.0.0.2");

    // Both saved by an earlier version: the proxy is not turned on until one goes.
    shared.proxyIP = "127.0.0.2:9";
    shared.save();
    tapOn("ProxyEnable");
    frames();
    EXPECT_EQ(text("errorLabel"),
              "The proxy's address names its port (9): the Port box cannot hold one as well");
    EXPECT_FALSE(ProxySettings().proxyEnable);
}

// Without a user name and a password the proxy's login would only meet the proxy's refusal later:
// it is not turned on, said as the proxy without an address is, nor emptied while it is on.
TEST_F(UtilitiesLayerTest, TheProxyLoginCannotBeOnWithoutAUserNameAndAPassword) {
    const std::set<std::string> refusal = {"overLayImage1", "overLayImage2", "errorLabel", "OKButton"};
    ProxySettings& shared = *ProxySettings::getInstance();
    auto login = [&] { return dynamic_cast<RZ4ControlButton*>(node("ProxyAuthentication")); };
    const struct {
        char const* user;
        char const* password;
        char const* said;  ///< null: turned on
    } cases[] = {
        {"", "", "Logging in to the proxy needs a user name and a password"},
        {"  ", "s3cret", "Logging in to the proxy needs a user name"},
        {"operator", "", "Logging in to the proxy needs a password"},
        {"operator", "s3cret", nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        shared = ProxySettings();
        shared.proxyUser = c.user;
        shared.proxyPassword = c.password;
        shared.save();
        show();
        tapOn("ProxyAuthentication");
        frames();
        EXPECT_EQ(login()->isSelected(), !c.said);
        EXPECT_EQ(ProxySettings().proxyAuthentication, !c.said);
        if (c.said) {
            EXPECT_EQ(shownStatus(), refusal);
            EXPECT_EQ(text("errorLabel"), c.said);
            tapOn("OKButton");
            frames();
        }
        EXPECT_FALSE(barLocked());
        mainScene->requestScreen(3);
        frames(3);
    }

    // On, neither can be emptied: the box keeps the emptied text to be mended, and nothing is saved.
    for (char const* id : {"ProxyUser", "ProxyPassword"}) {
        SCOPED_TRACE(id);
        show();
        typeInto(id, "\r");
        EXPECT_EQ(text("errorLabel"), std::string(id) == "ProxyUser"
                                          ? "Logging in to the proxy needs a user name"
                                          : "Logging in to the proxy needs a password");
        const ProxySettings read;
        EXPECT_EQ(read.proxyUser, "operator");
        EXPECT_EQ(read.proxyPassword, "s3cret");
        tapOn("OKButton");
        frames();
        mainScene->requestScreen(3);
        frames(3);
    }
}

// The touch that ends the port's edit lands on another control: the refusal ends that touch, and
// nothing else on the screen (nor the menu bar) acts until its OK; then the screen is as before.
TEST_F(UtilitiesLayerTest, ATouchThatEndsARefusedPortsEditDoesNothingElseUntilOk) {
    const std::set<std::string> refusal = {"overLayImage2", "errorLabel", "OKButton"};
    for (char const* target :
         {"updateWithCheckButton", "checkButton", "ProxyEnable", "ProxyAuthentication", "ProxyIP"}) {
        SCOPED_TRACE(target);
        ProxySettings& shared = *ProxySettings::getInstance();
        shared = ProxySettings();
        shared.proxyPort = "8080";
        shared.save();
        firmware.started.clear();
        show();
        typeInto("ProxyPort", "99999");
        tapOn(target);
        frames();
        EXPECT_EQ(shownStatus(), refusal);
        EXPECT_EQ(text("errorLabel"), "99999 is not a port. The proxy port must be a number from 1 to 65535");
        EXPECT_TRUE(firmware.started.empty());
        // The refused port stays in its box, selected; while the panel says why, no box has the keys,
        // whatever box the touch reached.
        auto* port = dynamic_cast<RZ4TextBox*>(node("ProxyPort"));
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        EXPECT_EQ(std::string(port->getContentText()), "99999");
        EXPECT_EQ(port->getSelectionEnd() - port->getSelectionStart(), 5u);
        EXPECT_TRUE(barLocked());
        EXPECT_FALSE(screen->getCheckButton()->isSelected());
        const ProxySettings read;
        EXPECT_EQ(read.proxyPort, "8080");
        EXPECT_FALSE(read.proxyEnable);
        EXPECT_FALSE(read.proxyAuthentication);
        EXPECT_FALSE(fw::CCUserDefault::sharedUserDefault()->getBoolForKey("checkOnstart", false));

        tapOn("OKButton");
        frames();
        EXPECT_EQ(shownStatus(), std::set<std::string>{});
        EXPECT_FALSE(barLocked());
        // OK gives the box the focus back, the port still selected, to be mended; Escape leaves the
        // saved port.
        EXPECT_EQ(RZ4TextBox::hasFocus, port);
        EXPECT_EQ(std::string(port->getContentText()), "99999");
        EXPECT_EQ(port->getSelectionEnd() - port->getSelectionStart(), 5u);
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        EXPECT_EQ(std::string(port->getContentText()), "8080");
        EXPECT_EQ(ProxySettings().proxyPort, "8080");
        tapOn("updateWithCheckButton");
        frames();
        EXPECT_EQ(firmware.started, std::vector<updatePhase>{PHASE_CHECK}) << "the button works again";
        screen->cancelUpdate();
    }
}

// An accepted edit ended by a touch on "Check and Update" or "Check at Connect" is saved first:
// the check finds it in the settings, and the toggle still flips.
TEST_F(UtilitiesLayerTest, AnEditEndedByATouchOnAButtonIsSavedBeforeTheButtonActs) {
    struct Case {
        char const* box;
        char const* target;
        std::string ProxySettings::*field;
    };
    for (Case const& c : {Case{"ProxyIP", "updateWithCheckButton", &ProxySettings::proxyIP},
                          Case{"ProxyPort", "updateWithCheckButton", &ProxySettings::proxyPort},
                          Case{"ProxyUser", "updateWithCheckButton", &ProxySettings::proxyUser},
                          Case{"ProxyPassword", "updateWithCheckButton", &ProxySettings::proxyPassword},
                          Case{"ProxyIP", "checkButton", &ProxySettings::proxyIP}}) {
        SCOPED_TRACE(std::string(c.box) + " then " + c.target);
        *ProxySettings::getInstance() = ProxySettings();
        fw::CCUserDefault::sharedUserDefault()->setBoolForKey("checkOnstart", false);
        firmware.started.clear();
        firmware.settingsAtStart.clear();
        show();
        typeInto(c.box, "3129");
        tapOn(c.target);
        frames();
        EXPECT_EQ(ProxySettings().*c.field, "3129");
        if (std::string(c.target) == "checkButton") {
            EXPECT_TRUE(screen->getCheckButton()->isSelected());
            EXPECT_TRUE(firmware.started.empty());
            continue;
        }
        ASSERT_EQ(firmware.settingsAtStart.size(), 1u);
        EXPECT_EQ(firmware.settingsAtStart[0].*c.field, "3129");
        EXPECT_EQ(shownStatus().count("errorLabel"), 0u);
        screen->cancelUpdate();
    }
}

TEST_F(UtilitiesLayerTest, ATextBoxUnderTheKeyboardLiftsTheScreenToTheKeyboardsHeightAndBack) {
    show();
    auto* low = dynamic_cast<RZ4TextBox*>(node("ProxyPassword"));  // at y 262
    auto* high = dynamic_cast<RZ4TextBox*>(node("ProxyIP"));       // at y 495
    for (RZ4TextBox* box : {high, low}) {
        SCOPED_TRACE(box == low ? "low" : "high");
        box->setFocus(true);
        box->keyboardDimensionChanged(1024.f, 320.f);
        frames(5);
        EXPECT_EQ(screen->getPositionY(), box == low ? 320.f : 0.f);
        box->keyboardDimensionChanged(1024.f, 0.f);
        frames(5);
        EXPECT_EQ(screen->getPositionY(), 0.f);
        box->setFocus(false);
    }
}

// --- Hidden test mode ---

TEST_F(UtilitiesLayerTest, FifteenTapsOnTheFirmwareTitleSwitchTheTestModeCountingDownFromTheFifth) {
    show();
    fw::CCNode* title = node("FirmwareUpdateLabel");
    const fw::CCPoint onTitle = title->convertToWorldSpace(fw::CCPoint(10.f, 10.f));
    auto tapAt = [&](fw::CCPoint p) {
        fw::CCTouch touch;
        touch.setTouchInfo(1, p.x, 768.f - p.y);
        EXPECT_FALSE(screen->ccTouchBegan(&touch, nullptr)) << "a tap is never claimed";
    };
    for (bool testModeAfter : {true, false}) {
        for (int tap = 1; tap <= 15; ++tap) {
            tapAt(onTitle);
            std::string expected = "Firmware Update";
            if (tap == 15 ? testModeAfter : !testModeAfter) expected += " (test)";
            if (tap >= 5 && tap < 15) expected += " " + std::to_string(15 - tap);
            EXPECT_EQ(text("FirmwareUpdateLabel"), expected) << tap;
        }
        EXPECT_EQ(ProxySettings().testMode, testModeAfter);
    }
    // A tap elsewhere starts the count again.
    for (int tap = 0; tap < 6; ++tap) tapAt(onTitle);
    EXPECT_EQ(text("FirmwareUpdateLabel"), "Firmware Update 9");
    tapAt(fw::CCPoint(900.f, 100.f));
    EXPECT_EQ(screen->getTapCount(), 0);
    EXPECT_EQ(text("FirmwareUpdateLabel"), "Firmware Update");
}

// An address no transfer can use is never saved, and the proxy is not turned on with one saved
// before it was checked. A character no address holds is refused as it is typed, by name; an address
// wrong as a whole is said on the dimmed panel until its OK (or Return, or Escape), the box keeping
// what was typed, all selected, and having the focus again once the panel is closed.
TEST_F(UtilitiesLayerTest, AnAddressNoTransferCanUseIsRefusedWithItsReasonAndNeverTurnsTheProxyOn) {
    const std::set<std::string> refusal = {"overLayImage2", "errorLabel", "OKButton"};
    ProxySettings& shared = *ProxySettings::getInstance();
    shared = ProxySettings();
    shared.proxyIP = "10.0.0.8";
    shared.save();
    show();
    auto* address = dynamic_cast<RZ4TextBox*>(node("ProxyIP"));
    const std::string rule =
        std::string(" cannot be in the proxy's address. ") + ProxySettings::kAddressCharacters;
    struct Typed {
        const char* typed;
        const char* kept;
        const char* named;
    };
    const Typed typedCases[] = {
        {"proxy example", "proxy", "\" \""},
        {"a_b", "a", "\"_\""},
        {"\xc3\xb8h", "", "\"\xc3\xb8\""},
        {"\xf0\x9f\x98\x80.example", "", "\"\xf0\x9f\x98\x80\""},
    };
    for (const Typed& c : typedCases) {
        SCOPED_TRACE(c.typed);
        tapOn("ProxyIP");
        while (address->getCharCount() > 0) address->deleteBackward();
        // Key by key, as typed: the refused character goes no further than the note.
        const std::string typed = c.typed;
        for (size_t i = 0; i < typed.size();) {
            size_t next = i + 1;
            while (next < typed.size() && (static_cast<unsigned char>(typed[next]) & 0xC0) == 0x80) ++next;
            typeText(typed.substr(i, next - i));
            i = next;
            if (!address->refusalText().empty()) break;
        }
        EXPECT_EQ(std::string(address->getContentText()), c.kept);
        EXPECT_EQ(address->refusalText(), std::string(c.named) + rule);
        EXPECT_EQ(RZ4TextBox::hasFocus, address);
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        EXPECT_EQ(ProxySettings().proxyIP, "10.0.0.8");
    }

    // The panel closes as every message does: a tap on it (beside OK) or beside it (on the port box,
    // which the spent tap does not focus), Return, Escape or OK.
    struct Case {
        const char* typed;
        const char* said;
        std::function<void()> close;
    };
    auto keyed = [](fw::ccKeypadMSGType key) {
        return [key] { fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(key); };
    };
    const Case cases[] = {
        {"proxy..example.com", ProxySettings::kAddressLabel, [&] { tapOn("overLayImage2"); }},
        {"::1", ProxySettings::kAddressIPv6, [&] { tapOn("ProxyPort"); }},
        {"proxy.example.com:99999", ProxySettings::kAddressPort, keyed(fw::kTypeReturnClicked)},
        {"proxy..example.com", ProxySettings::kAddressLabel, keyed(fw::kTypeEscapeClicked)},
        {"::1", ProxySettings::kAddressIPv6, [&] { tapOn("OKButton"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto("ProxyIP", std::string(c.typed) + "\r");
        frames();
        EXPECT_EQ(shownStatus(), refusal);
        EXPECT_EQ(text("errorLabel"), c.said);
        // What was typed stays, all selected; the panel has the keys until it is closed.
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        EXPECT_EQ(std::string(address->getContentText()), c.typed);
        EXPECT_EQ(address->getSelectionStart(), 0u);
        EXPECT_EQ(address->getSelectionEnd(), std::string(c.typed).size());
        EXPECT_EQ(ProxySettings().proxyIP, "10.0.0.8");
        c.close();
        frames();
        EXPECT_EQ(shownStatus(), std::set<std::string>{});
        EXPECT_EQ(RZ4TextBox::hasFocus, address);
        EXPECT_EQ(std::string(address->getContentText()), c.typed);
        EXPECT_EQ(address->getSelectionEnd() - address->getSelectionStart(), std::string(c.typed).size());
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        EXPECT_EQ(std::string(address->getContentText()), "10.0.0.8");
        EXPECT_EQ(ProxySettings().proxyIP, "10.0.0.8");
    }

    // Refused, then mended in place: one key replaces the selected text, and it is saved.
    typeInto("ProxyIP", "my..proxy\r");
    frames();
    fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeReturnClicked);
    frames();
    ASSERT_EQ(RZ4TextBox::hasFocus, address);
    typeText("myproxy.lan\r");
    frames();
    EXPECT_EQ(shownStatus(), std::set<std::string>{});
    EXPECT_EQ(ProxySettings().proxyIP, "myproxy.lan");

    // A paste's blanks at the ends are dropped, from the box too.
    tapOn("ProxyIP");
    address->selectAll();
    address->pasteText("  proxy.example.com ");
    typeText("\r");
    frames();
    EXPECT_EQ(shownStatus(), std::set<std::string>{});
    EXPECT_EQ(std::string(address->getContentText()), "proxy.example.com");
    EXPECT_EQ(ProxySettings().proxyIP, "proxy.example.com");

    // An address saved by an earlier version, which no transfer could use.
    shared.proxyIP = "proxy example.com";
    shared.save();
    tapOn("ProxyEnable");
    frames();
    EXPECT_EQ(shownStatus(),
              (std::set<std::string>{"overLayImage1", "overLayImage2", "errorLabel", "OKButton"}))
        << "no box to keep in view: the shade as for an update's outcome";
    EXPECT_EQ(text("errorLabel"), "The proxy's address cannot hold a blank");
    EXPECT_FALSE(dynamic_cast<RZ4ControlButton*>(node("ProxyEnable"))->isSelected());
    EXPECT_FALSE(ProxySettings().proxyEnable);
    tapOn("OKButton");
}

}  // namespace
