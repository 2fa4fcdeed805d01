// The home screen with the shipped "Home" panel, shown by the main scene for a unit whose
// connection the test scripts: the diagram follows the scene's configuration values, the blocks
// follow their on/off state variables, touches open the modules' screens, and the firmware dialog
// opens when the firmware service hands a report over on the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/widgets/RZ4ControlButton.h"
#include "link/GuiSV.h"
#include "shell/FirmwareService.h"
#include "shell/HomeLayer.h"
#include "shell/MainScene.h"
#include "shell/RZ4Dialog.h"
#include "shell/ScreenTable.h"
#include "tests/shell/ScreenTestSupport.h"
#include "tests/support/MainSceneTestAccess.h"

namespace {

using screentest::ScriptedUnit;

constexpr char const* kUnit = "127.0.52.1";

/// A firmware service whose check runs on a worker thread that only queues its report; the drain
/// hands it to the listeners on the thread that calls it.
class ThreadedFirmware : public FirmwareService {
public:
    ~ThreadedFirmware() override {
        if (worker.joinable()) worker.join();
    }
    void start(updatePhase) override {
        worker = std::thread([this] {
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(true);
        });
    }
    void addListener(FirmwareUpdateListener* listener) override {
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back(listener);
    }
    void removeListener(FirmwareUpdateListener* listener) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    void deliverReports(Navigator&) override {
        std::deque<bool> reports;
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports.swap(queued);
        }
        for (bool available : reports)
            for (FirmwareUpdateListener* listener : listeners)
                listener->updateAvailable(available, "http://store/image");
    }
    void finish() { worker.join(); }

    std::thread worker;
    std::mutex mutex;
    std::deque<bool> queued;
    std::vector<FirmwareUpdateListener*> listeners;
};

class HomeLayerTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        units = std::make_unique<screentest::ScriptedUnits>();
        units->nextStatus = Tarnhollow::DeviceInfo::STATUS_LOGGED_IN;
        ControlServices::_deviceDefinition.address = kUnit;
        Tarnhollow::NetPath node;
        node.setNode(kUnit);
        units->manager().connectDevice(node);
        unit = units->latest(kUnit);

        ScreenTable::clear();
        ScreenTable::setCreator(3, [] { return HomeLayer::create(); });
        ScreenTable::setOnOffRebuild(&HomeLayer::rebuildOnOff);
        FirmwareService::setInstance(&firmware);
        mainScene = MainScene::create();
        fw::CCDirector::sharedDirector()->replaceScene(mainScene);
        step();
        mainScene->requestScreen(3);
        step();
        home = dynamic_cast<HomeLayer*>(mainScene->getCurrentLayer());
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        ScreenTable::clear();
        FirmwareService::setInstance(nullptr);
        units.reset();
        ScreenTest::TearDown();
    }

    /// Sets the scene's configuration values and runs the home screen's frame.
    void configure(int geq, int mixer, int crossover) {
        inside().signalChain.geqMode = geq;
        inside().signalChain.mixerMode = mixer;
        inside().signalChain.crossoverConfig = crossover;
        home->update(1.f / 30.f);
    }
    fw::CCNode* node(std::string const& id) const {
        auto it = home->components->find(id);
        return it == home->components->end() ? nullptr : it->second;
    }
    bool visible(std::string const& id) const {
        fw::CCNode* n = node(id);
        EXPECT_NE(n, nullptr) << id;
        return n && n->isVisible();
    }
    /// The subscriptions the screen sent, as the paths of their lines.
    std::vector<std::string> subscriptions() {
        std::vector<std::string> paths;
        for (std::string const& line : unit->sent())
            if (line.compare(0, 4, "sub ") == 0) paths.push_back(line.substr(4));
        return paths;
    }
    /// A text subscription asks for all four aspects in one line.
    std::string textPath(std::string const& object, std::string const& sv) {
        return "\"\\\\Preset\\" + object + "\\SV\\" + sv + "\\*\"";
    }
    /// The unit's answer (word "subr") or report ("set") of an on/off state variable.
    std::string onOff(std::string const& word, std::string const& object, std::string const& sv,
                      std::string const& text) {
        return word + " " + textPath(object, sv) + " \"" + text + "\" \"0\" \"0\" \"0\"";
    }
    /// A tap on a design point: began, then ended at `endX`, `endY` (the same point by default).
    void tap(float x, float y) { drag(x, y, x, y); }
    bool drag(float x, float y, float endX, float endY) {
        fw::CCTouch* began = touchAt(x, y);
        const bool claimed = home->ccTouchBegan(began, nullptr);
        if (claimed) home->ccTouchEnded(touchAt(endX, endY), nullptr);
        return claimed;
    }

    std::unique_ptr<screentest::ScriptedUnits> units;
    ScriptedUnit* unit = nullptr;
    ThreadedFirmware firmware;
    MainScene* mainScene = nullptr;
    /// What the scene keeps to itself, for set-ups and checks that need it.
    MainSceneTestAccess inside() const { return MainSceneTestAccess(*mainScene); }
    HomeLayer* home = nullptr;
};

// --- The panel and the subscriptions ---------------------------------------------------------

TEST_F(HomeLayerTest, TheHomePanelHasEveryComponentTheScreenDrivesAndTheDiagramWaitsForTheConfiguration) {
    EXPECT_EQ(home->getBlockNames().size(), HomeDiagram::kBlockCount);
    for (HomeDiagram::Block const& block : HomeDiagram::blocks()) {
        EXPECT_NE(node(block.name), nullptr) << block.name;
        if (*block.onImage) {
            EXPECT_NE(node(block.onImage), nullptr) << block.onImage;
            EXPECT_NE(node(block.offImage), nullptr) << block.offImage;
        }
    }
    for (char const* id : {"Content", "InputStereo", "InputMono", "HighGroup", "MidGroup", "LowGroup",
                           "LowLinesStereo", "LowLinesMono", "LowLabelsStereo", "LowLabelsMono"})
        EXPECT_NE(node(id), nullptr) << id;
    EXPECT_FALSE(visible("Content"));
    configure(1, 0, 5);
    EXPECT_FALSE(visible("Content"));
    EXPECT_FALSE(drag(430, 540, 430, 540)) << "a block of the hidden diagram takes no touch";
    configure(1, 1, 5);
    EXPECT_TRUE(visible("Content"));
}

TEST_F(HomeLayerTest, EveryBlockWithStateSubscribesItsTextAndTheOthersNothing) {
    std::vector<std::string> expected;
    for (HomeDiagram::Block const& block : HomeDiagram::blocks())
        if (*block.object) expected.push_back(textPath(block.object, block.stateVariable));
    EXPECT_EQ(subscriptions(), expected);
    EXPECT_EQ(home->onOffMirrorCount(), 18u);
}

// --- What the diagram shows ------------------------------------------------------------------

TEST_F(HomeLayerTest, TheConfigurationChoosesTheBlocksGroupsAndLines) {
    configure(2, 2, 2);
    EXPECT_FALSE(visible("GEQStereo"));
    EXPECT_TRUE(visible("LeftGEQ"));
    EXPECT_TRUE(visible("RightGEQ"));
    EXPECT_FALSE(visible("InputStereo"));
    EXPECT_TRUE(visible("InputMono"));
    EXPECT_TRUE(visible("HighGroup"));
    EXPECT_FALSE(visible("MidGroup"));
    EXPECT_TRUE(visible("LowGroup"));
    EXPECT_TRUE(visible("LowLinesMono"));
    EXPECT_FALSE(visible("LowLinesStereo"));

    // One band leaves the low outputs' lines and labels as they were.
    configure(1, 1, 1);
    EXPECT_TRUE(visible("GEQStereo"));
    EXPECT_FALSE(visible("LowGroup"));
    EXPECT_TRUE(visible("LowLinesMono"));
    EXPECT_TRUE(visible("LowLabelsMono"));
    EXPECT_FALSE(visible("LowLabelsStereo"));

    configure(1, 1, 5);
    EXPECT_TRUE(visible("MidGroup"));
    EXPECT_TRUE(visible("LowLinesStereo"));
    EXPECT_FALSE(visible("LowLinesMono"));
}

TEST_F(HomeLayerTest, ABlockIsOffOnlyWhileItsStateVariableReadsExactlyOff) {
    unit->sent();
    units->receive(*unit, {onOff("subr", "StereoGEQ", "GraphicEQ", "Off"),
                           onOff("subr", "RoomEQ", "ParametricEQ", "off"),
                           onOff("subr", "Back Line Delay", "Delay", "Bypassed")});
    configure(1, 1, 5);
    EXPECT_FALSE(visible("SGEQOn"));
    EXPECT_TRUE(visible("SGEQOff"));
    EXPECT_TRUE(visible("REQOn"));
    EXPECT_FALSE(visible("REQOff"));
    EXPECT_TRUE(visible("BLDELOn"));
    // Nothing reported yet: off.
    EXPECT_FALSE(visible("COMPOn"));
    EXPECT_TRUE(visible("COMPOff"));

    units->receive(*unit, {onOff("set", "StereoGEQ", "GraphicEQ", "On")});
    home->update(1.f / 30.f);
    EXPECT_TRUE(visible("SGEQOn"));
    EXPECT_FALSE(visible("SGEQOff"));
}

TEST_F(HomeLayerTest, AMirrorThatOutlivesTheScreenOnlyWritesTheSharedTable) {
    Tarnhollow::NetPath path;
    path.setNode(kUnit).setVD("Preset").addObject("Compressor").setSV("Compressor");
    std::shared_ptr<Tarnhollow::GuiSV> kept =
        units->manager().getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType);
    mainScene->requestScreen(1);  // no creator: the home screen goes, nothing replaces it
    step();
    EXPECT_EQ(mainScene->getCurrentLayer(), nullptr);

    units->receive(*unit, {onOff("set", "Compressor", "Compressor", "On")});
    EXPECT_TRUE(HomeLayer::onOffItemList[9].state);
    units->receive(*unit, {onOff("set", "Compressor", "Compressor", "Off")});
    EXPECT_FALSE(HomeLayer::onOffItemList[9].state);
}

TEST_F(HomeLayerTest, ComingBackShowsTheStateAMirrorKeptByAnotherScreenAlreadyHolds) {
    units->receive(*unit, {onOff("subr", "SignalGenerator", "Signal Generator", "Off")});
    Tarnhollow::NetPath path;
    path.setNode(kUnit).setVD("Preset").addObject("SignalGenerator").setSV("Signal Generator");
    std::shared_ptr<Tarnhollow::GuiSV> kept =  // as the generator screen's switch keeps it
        units->manager().getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType);
    mainScene->requestScreen(1);  // no creator: the home screen goes
    step();
    units->receive(*unit, {onOff("set", "SignalGenerator", "Signal Generator", "On")});

    mainScene->requestScreen(3);
    step();
    home = dynamic_cast<HomeLayer*>(mainScene->getCurrentLayer());
    ASSERT_NE(home, nullptr);
    configure(1, 1, 5);
    EXPECT_TRUE(visible("SIGGENOn")) << "no report comes for a value the mirror already holds";
    EXPECT_FALSE(visible("SIGGENOff"));
}

TEST_F(HomeLayerTest, ANewConfigurationRebuildsTheOnOffSubscriptions) {
    mainScene->subscribe();
    units->receive(*unit, {onOff("subr", "Compressor", "Compressor", "On")});
    ASSERT_TRUE(HomeLayer::onOffItemList[9].state);
    unit->sent();
    units->receive(*unit, {"subr \"\\\\Node\\Wizard\\SV\\LoadedConfigString\" \"PRESET,Main,AUDIOPATH,CLASS,"
                           "OrbitlineGEQ,StereoGEQ,NumChans,2,\""});
    EXPECT_EQ(home->onOffMirrorCount(), 18u);
    EXPECT_EQ(subscriptions().size(), 18u) << "the released mirrors are asked for again";
    for (HomeLayer::OnOffItem const& item : HomeLayer::onOffItemList) EXPECT_FALSE(item.state) << item.object;
    mainScene->unsubscribe();
}

// --- Touches ---------------------------------------------------------------------------------

TEST_F(HomeLayerTest, ATouchOnABlockRequestsItsScreenAndPanelIndex) {
    configure(1, 1, 5);
    struct Case {
        float x, y;
        int screen;
        int panelIndex;  // -1: unchanged
    };
    const Case cases[] = {
        {80, 540, 2, -1},    // the unit: back to discovery
        {430, 640, 11, -1},  // analyser
        {310, 540, 9, 1},    // stereo graphic EQ
        {430, 540, 8, 4},    // room EQ
        {910, 540, 15, 0},   // input delay
        {80, 320, 16, -1},   // crossover
        {390, 320, 18, 2},   // mid limiter
        {520, 240, 19, 3},   // low delay
    };
    for (Case const& c : cases) {
        mainScene->requestScreen(3, 77);
        tap(c.x, c.y);
        EXPECT_EQ(mainScene->getRequestedScreen(), c.screen) << c.x << "," << c.y;
        EXPECT_EQ(mainScene->getRequestedPanelIndex(), c.panelIndex < 0 ? 77 : c.panelIndex)
            << c.x << "," << c.y;
        EXPECT_EQ(home->getTouchedBlock(), -1);
    }
    mainScene->requestScreen(mainScene->getRequestedScreen(), 0);
}

TEST_F(HomeLayerTest, ATouchThatEndsOffItsBlockRequestsNothing) {
    configure(1, 1, 5);
    mainScene->requestScreen(3);
    EXPECT_TRUE(drag(430, 540, 430, 600));
    EXPECT_EQ(mainScene->getRequestedScreen(), 3);
    EXPECT_EQ(home->getTouchedBlock(), -1);
}

TEST_F(HomeLayerTest, HiddenBlocksTakeNoTouch) {
    configure(2, 1, 3);
    mainScene->requestScreen(3);
    // The stereo block is hidden: its middle, between the two side blocks, is nobody's.
    EXPECT_FALSE(drag(310, 540, 310, 540));
    EXPECT_EQ(mainScene->getRequestedScreen(), 3);
    tap(310, 560);
    EXPECT_EQ(mainScene->getRequestedScreen(), 9);
    EXPECT_EQ(mainScene->getRequestedPanelIndex(), 2);
    // Two bands: the mid outputs are hidden.
    mainScene->requestScreen(3);
    EXPECT_FALSE(drag(260, 320, 260, 320));
    mainScene->requestScreen(mainScene->getRequestedScreen(), 0);
}

// --- Firmware --------------------------------------------------------------------------------

TEST_F(HomeLayerTest, AReportOfNewFirmwareOpensTheDialogOnlyWhenHandedOverOnTheGuiThread) {
    RZ4Dialog* dialog = home->getFirmwareDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isShown());
    firmware.start(PHASE_CHECK_AT_CONNECT);
    firmware.finish();
    EXPECT_FALSE(dialog->isShown()) << "the worker only queued its report";
    step();  // the scene's frame drains the reports
    EXPECT_TRUE(dialog->isShown());
    EXPECT_TRUE(dialog->isVisible());

    home->handleButton(dialog->getCancelButton(), 0);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(mainScene->getRequestedScreen(), 3);

    home->updateAvailable(true, "http://store/image");
    home->handleButton(dialog->getOkButton(), 0);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(mainScene->getRequestedScreen(), MainScene::SCREEN_UTILITIES);
    mainScene->requestScreen(3);

    home->updateAvailable(false, "");
    EXPECT_FALSE(dialog->isShown());
}

TEST_F(HomeLayerTest, TheScreenLeavesTheFirmwareServiceWhenItGoes) {
    EXPECT_EQ(firmware.listeners.size(), 1u);
    mainScene->requestScreen(1);
    step();
    EXPECT_TRUE(firmware.listeners.empty());
    firmware.start(PHASE_CHECK_AT_CONNECT);
    firmware.finish();
    step();  // a report after the screen went reaches nobody
}

}  // namespace
