// The screen base: lifecycle hooks, panels and page dots, the component map, rebinding by id, the
// guarded update, and the shared manager and unit record.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ButtonBump.h"
#include "controls/bound/OV4ComboBox.h"
#include "controls/bound/OV4CompRatioSlider.h"
#include "controls/bound/OV4Meter.h"
#include "controls/bound/OV4Slider.h"
#include "controls/bound/PeakMeter.h"
#include "controls/bound/labels/OV4LabelBMString.h"
#include "controls/bound/labels/OV4ZRNFilterModeBMFloat.h"
#include "controls/widgets/RZ4ComboBox.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4Slider.h"
#include "controls/widgets/RZ4TextBox.h"
#include "core/OV4Exception.h"
#include "framework/model/runtime/CCScheduler.h"
#include "shell/ControlLayer.h"
#include "shell/ScreenHost.h"
#include "tests/controls/PanelTestSupport.h"

namespace {

/// A screen that names its panel file and logs its hooks.
class ControlTestScreen : public ControlLayer {
public:
    // The strings are stored before init(), so code that runs during init() already sees them. A
    // screen whose init() fails is deleted directly, as the pool does not hold it yet. A
    // successful one is autoreleased: the caller must add it to a parent or retain it before the
    // pool is next drained.
    static ControlTestScreen* create(std::string panel, std::string context = "", std::string title = "") {
        auto* screen = new ControlTestScreen();
        screen->panel = std::move(panel);
        screen->context = std::move(context);
        screen->title = std::move(title);
        if (!screen->init()) {
            delete screen;
            return nullptr;
        }
        screen->autorelease();
        return screen;
    }

    // An empty string is turned into null, which is how a test asks for a screen without a panel
    // file. The pointer belongs to the member, so it holds only until that string changes.
    const char* getPanelName() override { return panel.empty() ? nullptr : panel.c_str(); }
    const char* getDisplayName() override { return title.empty() ? nullptr : title.c_str(); }
    std::string getContext() const override { return context; }
    // The count goes up before the failure is thrown, so an update that throws is counted too.
    void update(float) override {
        ++updates;
        if (failure) failure();
    }
    // Tests set the interval between create() and load(), because loading is when the update gets
    // scheduled.
    float updateInterval() const override { return interval; }

    std::string panel, context, title;
    std::vector<std::string> log;
    std::function<void()> failure;
    // Thrown from inside onLoad(), so load() itself can be made to fail halfway.
    std::function<void()> loadFailure;
    float interval = kNoUpdate;
    int updates = 0;
    // Snapshot of the component map taken inside onLoad(), as "id:tag " for each entry, with -1
    // where the entry holds no node.
    std::string idsAtLoad;

protected:
    void onInit() override { log.push_back("init"); }
    void onSubscribe() override { log.push_back("subscribe"); }
    void onUnsubscribe() override { log.push_back("unsubscribe"); }
    void onLoad() override {
        // Logged before the failure hook runs, so a load that throws still leaves its "load" entry
        // but no id snapshot.
        log.push_back("load");
        if (loadFailure) loadFailure();
        for (const auto& entry : *components)
            idsAtLoad += entry.first + ":" + std::to_string(entry.second ? entry.second->getTag() : -1) + " ";
    }
    void onUnload() override { log.push_back("unload"); }
    void onShow() override { log.push_back("show"); }
    void onHide() override { log.push_back("hide"); }
    void onPause() override { log.push_back("pause"); }
    void onResume() override { log.push_back("resume"); }
    void onShowPanel(int i) override { log.push_back("panel " + std::to_string(i)); }
};

/// Counts the touches that reach it after the screen (priority 5, asked after 2).
class TouchProbe : public fw::CCLayer {
public:
    static TouchProbe* create() {
        auto* probe = new TouchProbe();
        probe->init();
        probe->setTouchMode(fw::kCCTouchesOneByOne);
        probe->setTouchPriority(5);
        // Mode and priority are set first, so they are in place when touches are switched on.
        probe->setTouchEnabled(true);
        probe->autorelease();
        return probe;
    }
    // Returning false leaves the touch unclaimed, so no "ended" call follows and each touch that
    // arrives counts once.
    bool ccTouchBegan(fw::CCTouch*, fw::CCEvent*) override {
        ++touches;
        return false;
    }
    int touches = 0;
};

/// A scene node that takes the back and menu keys.
class Host : public fw::CCNode, public ScreenHost {
public:
    static Host* create() {
        auto* host = new Host();
        host->init();
        host->autorelease();
        return host;
    }
    void requestBack() override { requests.push_back("back"); }
    void requestHome() override { requests.push_back("home"); }
    // The rest of the scene's interface plays no part in the keys.
    void requestScreen(int) override {}
    void requestScreen(int, int) override {}
    void requestWizardState(int) override {}
    int getCurrentScreen() const override { return 0; }
    int getCurrentPanelIndex() const override { return 0; }
    int getCurrentWizardState() const override { return 0; }
    int getRequestedWizardState() const override { return 0; }
    ControlLayer* getCurrentLayer() const override { return nullptr; }
    int getSavedScreen() const override { return 0; }
    int getSavedWizardState() const override { return 0; }
    SignalChain const& getSignalChain() const override { return chain; }
    void lockMenuBar(bool) override {}
    void onConnect() override {}
    void setWizardStateSV(std::string) override {}
    void setWizardEventNext() override {}
    void setWizardEventPrevious() override {}
    void setWizardEventCancel() override {}
    std::vector<std::string> requests;
    // Backs the reference that getSignalChain() returns, so it has to live as long as the host.
    SignalChain chain;
};

using Log = std::vector<std::string>;

// Fixture with the images and the font the test panels use, plus helpers that put a screen on the
// scene, send it touches and read the page dots back.
class ControlLayerTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The two dot images differ in width, 10 against 12, which lets a test tell the "on" dot
        // from the others by its content size.
        image("Common/Dot.png", 10, 10);
        image("Common/DotOn.png", 12, 12);
        image("tiny.png", 64, 32);
        std::filesystem::copy_file(std::string(RZ4_FIXTURES_DIR) + "/framework/tiny.fnt",
                                   dir.file("tiny.fnt"));
    }
    void TearDown() override {
        // This map is static, so it outlives the screens. Entries left in it, including the null
        // ones a lookup by operator[] creates, would otherwise reach the next test.
        ControlLayer::emptyComponentMap.clear();
        PanelTest::TearDown();
    }

    /// A loaded screen on the scene taking touches.
    ControlTestScreen* shown(std::string const& panel, std::string const& context = "",
                             std::string const& title = "") {
        // The scene keeps the screen alive, so tests use the returned pointer without retaining
        // it. Loading comes last, which means the log already holds the entries of init and load
        // when a test gets the screen; tests that look only at later hooks clear it first.
        ControlTestScreen* screen = ControlTestScreen::create(panel, context, title);
        screen->setTouchEnabled(true);
        scene->addChild(screen);
        screen->load();
        return screen;
    }

    /// A touch at view coordinates (origin top-left, y down).
    void touchAt(float x, float y) {
        // Sends a whole touch, began and then ended, through the real dispatcher, so that
        // priorities and claiming take part. Each call uses a new id, which keeps successive
        // touches distinct.
        auto* touch = new fw::CCTouch();
        touch->setTouchInfo(++touchId, x, y);
        auto* set = new fw::CCSet();
        set->addObject(touch);
        fw::CCTouchDispatcher* dispatcher = fw::CCDirector::sharedDirector()->getTouchDispatcher();
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
        // The set holds its own reference to the touch, so both objects made here are released:
        // the set first, then this function's reference to the touch.
        set->release();
        touch->release();
    }

    /// Where the "on" dot stands, by panel index, from its x.
    static int onDotIndex(ControlLayer* screen) {
        // x0 is the place of the first dot. With three dots it is 512 - 40.8 = 471.2, and the
        // places are 471.2, 498.4 and 525.6. An "on" dot at 498.4 gives 1 + 0.5, cut down to index
        // 1; the half guards against rounding. The "on" dot is pageDots[0] whichever panel is
        // shown, so the screen must have dots.
        const float x0 = 512.f - 27.2f * static_cast<float>(screen->panels.size()) / 2.f;
        return static_cast<int>((screen->pageDots[0]->getPositionX() - x0) / 27.2f + 0.5f);
    }

    int touchId = 0;
};

}  // namespace

// ============================================================================================
// Lifecycle
// ============================================================================================

TEST_F(ControlLayerTest, EachHookRunsOncePerTransitionInItsOrder) {
    ControlTestScreen* screen = shown("one_panel");
    struct Step {
        const char* name;
        std::function<void()> act;
        Log hooks;
    };
    // The rows run in order on one screen, and each starts from the state the row before it left,
    // so moving or removing a row changes what the later ones should log. For example,
    // "unsubscribe while paused" logs nothing because the pause before it has already
    // unsubscribed, and the resume after it brings the subscription back.
    const Step steps[] = {
        {"load again", [&] { screen->load(); }, {}},
        {"subscribe", [&] { screen->subscribe(); }, {"subscribe"}},
        {"subscribe again", [&] { screen->subscribe(); }, {}},
        {"pause", [&] { screen->pause(); }, {"unsubscribe", "pause"}},
        {"pause again", [&] { screen->pause(); }, {}},
        {"unsubscribe while paused", [&] { screen->unsubscribe(); }, {}},
        {"resume", [&] { screen->resume(); }, {"subscribe", "resume"}},
        {"resume again", [&] { screen->resume(); }, {}},
        {"show while shown", [&] { screen->show(); }, {}},
        {"hide", [&] { screen->hide(); }, {"hide"}},
        {"hide again", [&] { screen->hide(); }, {}},
        {"show", [&] { screen->show(); }, {"show"}},
        {"unload", [&] { screen->unload(); }, {"unsubscribe", "unload"}},
        {"unload again", [&] { screen->unload(); }, {}},
        {"unsubscribe", [&] { screen->unsubscribe(); }, {}},
        {"pause unsubscribed", [&] { screen->pause(); }, {"pause"}},
    };
    // No "show" entry is expected: a new screen already counts as shown, which is also why the
    // "show while shown" row is empty.
    EXPECT_EQ(screen->log, (Log{"init", "load", "panel 0"}));
    for (const auto& step : steps) {
        screen->log.clear();
        step.act();
        EXPECT_EQ(screen->log, step.hooks) << step.name;
    }
}

TEST_F(ControlLayerTest, LoadingTwiceBuildsOnceAndUnloadingLetsItBuildAgain) {
    ControlTestScreen* screen = shown("three_panels");
    ASSERT_EQ(screen->panels.size(), 3u);
    const fw::CCNode* firstRoot = screen->panels[0].root;
    // The child count catches a second build that adds nodes to the screen without lengthening the
    // panel list.
    const unsigned int children = screen->getChildrenCount();
    screen->load();
    EXPECT_EQ(screen->panels.size(), 3u);
    EXPECT_EQ(screen->getChildrenCount(), children);

    screen->unload();
    // After unloading, the map pointer can still be followed; it leads to a map without entries.
    EXPECT_TRUE(screen->components->empty());
    screen->load();
    ASSERT_EQ(screen->panels.size(), 3u);
    EXPECT_NE(screen->panels[0].root, firstRoot);
}

TEST_F(ControlLayerTest, AScreenWithoutAPanelFileHasNoPanelsDotsOrComponents) {
    // The empty name reaches the screen as null, so there is no panel file to look for.
    ControlTestScreen* screen = shown("");
    EXPECT_TRUE(screen->panels.empty());
    EXPECT_TRUE(screen->pageDots.empty());
    EXPECT_EQ(screen->log, (Log{"init", "load"})) << "showing panel 0 does nothing";
    screen->showNextLayer();
    // With no dots there is no strip to hit, so a touch must not try to change the panel.
    touchAt(0.f, 0.f);
    EXPECT_EQ(screen->log, (Log{"init", "load"}));
}

// ============================================================================================
// Panels and page dots
// ============================================================================================

TEST_F(ControlLayerTest, ThreePanelsGiveThreeDotsAndTouchesUnderThemCycleThePanels) {
    ControlTestScreen* screen = shown("three_panels");
    auto* probe = TouchProbe::create();
    scene->addChild(probe);
    step();
    ASSERT_EQ(screen->pageDots.size(), 3u);
    // the strip: 1.5 dot spacings high along the bottom edge, under the three dots
    EXPECT_FLOAT_EQ(screen->pageDotStrip.origin.x, 512.f - 1.5f * 27.2f - 13.6f);
    // The strip is in view coordinates with y down: its top edge is 768 - 1.5 * 27.2 = 727.2 and
    // it reaches to the bottom of the screen.
    EXPECT_FLOAT_EQ(screen->pageDotStrip.origin.y, 768.f - 40.8f);
    EXPECT_FLOAT_EQ(screen->pageDotStrip.size.width, 3 * 27.2f);
    for (fw::CCSprite* dot : screen->pageDots) {
        // Dots are placed in node coordinates with y up, so this is half a spacing above the
        // bottom edge, unlike the strip's y, which is measured from the top.
        EXPECT_FLOAT_EQ(dot->getPositionY(), 13.6f);
        EXPECT_FLOAT_EQ(dot->getScale(), 0.85f);
        EXPECT_EQ(dot->getParent(), screen);
    }
    // The content size leaves out the 0.85 scale, so the full 12 of DotOn.png is expected.
    EXPECT_FLOAT_EQ(screen->pageDots[0]->getContentSize().width, 12.f) << "the first dot is the \"on\" dot";

    // Starting from panel 0, three touches lead to 1, then 2, then back round to 0.
    const int expected[] = {1, 2, 0};
    EXPECT_EQ(screen->currentPanel, 0);
    EXPECT_EQ(onDotIndex(screen), 0);
    for (int panel : expected) {
        // Inside the strip, which runs from 457.6 to 539.2 across and from 727.2 to 768 down.
        touchAt(512.f, 750.f);
        EXPECT_EQ(screen->currentPanel, panel);
        EXPECT_EQ(onDotIndex(screen), panel);
        // Panels that are not shown stay in the tree and are parked far to the right at x = 64000;
        // only the current one stands at 0.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(screen->panels[k].root->getPositionX(), static_cast<int>(k) == panel ? 0.f : 64000.f)
                << "panel " << k << " while " << panel << " is shown";
        // the other dots fill the remaining places in order
        std::vector<float> xs;
        // The "on" dot moves between places while its index in the list stays 0, so the list is
        // not in left-to-right order and must be sorted before the distance between the ends is
        // measured.
        for (fw::CCSprite* dot : screen->pageDots) xs.push_back(dot->getPositionX());
        std::sort(xs.begin(), xs.end());
        EXPECT_NEAR(xs[2] - xs[0], 2 * 27.2f, 1e-3f);
    }
    // The probe is asked after the screen, so it would miss any touch the screen claimed. All
    // three arriving proves that even the touches that changed the panel were passed on.
    EXPECT_EQ(probe->touches, 3) << "the screen never claims a touch";

    // The first touch is left of the strip, as 100 is below 457.6; the second is above it, as 700
    // is below 727.2. Both still reach the probe, which makes five.
    touchAt(100.f, 750.f);
    touchAt(512.f, 700.f);
    EXPECT_EQ(screen->currentPanel, 0) << "touches outside the strip change nothing";
    EXPECT_EQ(probe->touches, 5);
}

TEST_F(ControlLayerTest, OnePanelHasNoDotsAndIgnoresTouchesInTheBottomBand) {
    ControlTestScreen* screen = shown("one_panel");
    step();
    EXPECT_TRUE(screen->pageDots.empty());
    EXPECT_EQ(screen->pageDotStrip.size.width, 0.f);
    screen->log.clear();
    // Both points lie at the height where a strip would be if the screen had dots.
    for (float x : {0.f, 512.f}) touchAt(x, 760.f);
    // A strip of zero size at the origin would contain this very point if its edges counted as
    // inside, so the corner is tried as well.
    touchAt(0.f, 0.f);
    EXPECT_TRUE(screen->log.empty());
    EXPECT_EQ(screen->panels[0].root->getPositionX(), 0.f);
}

TEST_F(ControlLayerTest, ShowingAPanelOutOfRangeDoesNothing) {
    ControlTestScreen* screen = shown("three_panels");
    screen->log.clear();
    // Valid indexes are 0 to 2, so these two calls are the nearest misses on either side. The
    // empty log shows that the panel hook is not run for them either.
    screen->showLayer(3);
    screen->showLayer(-1);
    EXPECT_TRUE(screen->log.empty());
    EXPECT_EQ(screen->currentPanel, 0);
}

// ============================================================================================
// Components
// ============================================================================================

TEST_F(ControlLayerTest, TheComponentMapHoldsTheShownPanelsIdsOnly) {
    ControlTestScreen* screen = shown("three_panels", "", "Compressor");
    // while loading the map held every panel's ids, a later panel's replacing an earlier one's
    EXPECT_EQ(screen->idsAtLoad, "first:0 mode:0 second:0 shared:2 third:0 title:0 ");
    // Despite its name, the static map is the one in use here and holds the entries of the shown
    // panel.
    EXPECT_EQ(screen->components, &ControlLayer::emptyComponentMap);

    EXPECT_EQ((*screen->components)["shared"]->getTag(), 1);
    EXPECT_NE((*screen->components)["first"], nullptr);
    // Checked with count(), because operator[] would add a null entry for the id and change what
    // is being tested.
    EXPECT_EQ(screen->components->count("second"), 0u);

    screen->showLayer(1);
    EXPECT_EQ((*screen->components)["shared"]->getTag(), 2);
    EXPECT_NE((*screen->components)["second"], nullptr);
    EXPECT_EQ((*screen->components)["first"], nullptr) << "an id of panel 0 alone is not found";
    EXPECT_EQ(screen->components->count("first"), 1u) << "the lookup entered it";
}

TEST_F(ControlLayerTest, TheTitleLabelShowsTheDisplayName) {
    ControlTestScreen* screen = shown("three_panels", "", "AB");
    auto* title = paneltest::component<fw::CCLabelBMFont>(screen->panels[0], "title");
    ASSERT_NE(title, nullptr) << allDiagnostics();
    EXPECT_STREQ(title->getString(), "AB");
}

TEST_F(ControlLayerTest, SubscribeSVRebindsABoundComponentAndRefusesOthersOnlyWhenAsked) {
    ControlTestScreen* screen = shown("three_panels", "Compressor");
    auto* mode = paneltest::component<OV4ComboBox>(screen->panels[0], "mode");
    ASSERT_NE(mode, nullptr);
    // The screen's context, "Compressor", has become part of the path the control is bound to.
    EXPECT_EQ(std::string(mode->getControlSV()->getSVPath()), R"(\\unit\Preset\Compressor\SV\Mode)");

    const Tarnhollow::NetPath other = PanelLoader::svPath("Mode", "Limiter_2");
    // Only the context differs from the first binding, so the changed path shows that this control
    // was rebound.
    screen->subscribeSV("mode", other, true);
    EXPECT_EQ(std::string(mode->getControlSV()->getSVPath()), R"(\\unit\Preset\Limiter_2\SV\Mode)");

    // Two ways to have nothing to rebind: "first" is a component of the shown panel but takes no
    // binding, while "absent" is no id of the panel at all. With the last argument true both throw
    // the same message; with false both are passed over.
    for (const char* id : {"first", "absent"}) {
        EXPECT_EQ(ctltest::failureOf([&] { screen->subscribeSV(id, other, true); }),
                  "Supplied SV doesn't exist for subscription")
            << id;
        EXPECT_NO_THROW(screen->subscribeSV(id, other, false)) << id;
    }
    // The failed lookups have left an entry for "absent", so being present in the map does not
    // mean that a component exists.
    EXPECT_EQ(screen->components->count("absent"), 1u);
}

// ============================================================================================
// Per frame
// ============================================================================================

TEST_F(ControlLayerTest, TheUpdateHandlerSwallowsEveryFailureOfAnUpdate) {
    ControlTestScreen* screen = shown("one_panel");
    // One standard exception, one of the program's own, one thrown value that is no exception
    // class at all, and null for an update that succeeds. The int can be stopped only by a handler
    // that catches everything.
    const std::function<void()> failures[] = {
        [] { throw std::runtime_error("standard"); },
        [] { throw OV4::OV4Exception("Error parsing config : bad"); },
        [] { throw 42; },
        nullptr,
    };
    for (const auto& failure : failures) {
        screen->failure = failure;
        EXPECT_NO_THROW(screen->updateHandler(0.1f));
    }
    // All four calls count, the three failing ones included, since the counter goes up before the
    // throw.
    EXPECT_EQ(screen->updates, 4);

    // scheduled with the framework, a failing update does not stop the frames
    screen->failure = [] { throw std::logic_error("every frame"); };
    // Scheduled by hand, because this screen keeps the default interval, for which load()
    // schedules nothing.
    screen->schedule(schedule_selector(ControlLayer::updateHandler));
    for (int frame = 0; frame < 3; ++frame) step();
    // Four updates came from the direct calls. Of the three frames the first may only start the
    // timer, so at least two more updates are certain.
    EXPECT_GE(screen->updates, 6);
}

TEST_F(ControlLayerTest, LoadingSchedulesTheUpdateAtTheScreensIntervalAndUnloadingStopsIt) {
    fw::CCScheduler* scheduler = fw::CCDirector::sharedDirector()->getScheduler();
    const auto handler = schedule_selector(ControlLayer::updateHandler);
    struct Case {
        const char* name;
        float interval;
        int updatesInOneSecond;  // in frames of 1/4 s, after the frame that starts the timer
    };
    // With frames of 0.25 s, an interval of 0.5 fires on every second frame, twice in four frames,
    // and an interval of 0 fires on each of the four.
    const Case cases[] = {
        {"a screen that does not update", ControlLayer::kNoUpdate, 0},
        {"every half second", 0.5f, 2},
        {"every frame", 0.f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the scene does it: built first, then put on stage.
        ControlTestScreen* screen = ControlTestScreen::create("one_panel");
        screen->retain();  // the frames off stage would free it otherwise
        // Has to be set before load(), which reads it to decide whether and how often to schedule.
        screen->interval = c.interval;
        screen->load();
        // The update is registered with the scheduler although the screen is not on the scene yet;
        // it merely stays paused until then.
        EXPECT_EQ(scheduler->isScheduledForTarget(handler, screen), c.interval >= 0.f);
        step(0.25f);
        EXPECT_EQ(screen->updates, 0) << "off stage, the update waits";
        scene->addChild(screen);
        // Five frames: the first starts the timer and the other four make up the second being
        // measured.
        for (int frame = 0; frame < 5; ++frame) step(0.25f);
        EXPECT_EQ(screen->updates, c.updatesInOneSecond);

        screen->unload();
        EXPECT_FALSE(scheduler->isScheduledForTarget(handler, screen));
        // Another full second, long enough for either scheduled interval to have fired again.
        for (int frame = 0; frame < 4; ++frame) step(0.25f);
        EXPECT_EQ(screen->updates, c.updatesInOneSecond) << "no update after unloading";
        scene->removeChild(screen, true);
        // Gives back the reference taken by retain() above, after the scene has dropped its own,
        // so each case ends with its screen let go.
        screen->release();
    }
}

TEST_F(ControlLayerTest, AScreenWhoseLoadFailsIsNotScheduled) {
    ControlTestScreen* screen = ControlTestScreen::create("one_panel");
    screen->retain();
    // An interval of 0 would be scheduled after a good load, so only the failure can explain a
    // missing timer.
    screen->interval = 0.f;
    screen->loadFailure = [] { throw std::runtime_error("no panel"); };
    EXPECT_THROW(screen->load(), std::runtime_error);
    EXPECT_FALSE(fw::CCDirector::sharedDirector()->getScheduler()->isScheduledForTarget(
        schedule_selector(ControlLayer::updateHandler), screen));
    // Unloading must also work on a screen whose load threw partway.
    screen->unload();
    screen->release();
}

// ============================================================================================
// Keys
// ============================================================================================

TEST_F(ControlLayerTest, TheBackAndMenuKeysGoToAScreenHostParent) {
    Host* host = Host::create();
    scene->addChild(host);
    ControlTestScreen* screen = ControlTestScreen::create("one_panel");
    // The screen is never loaded: passing the keys on needs only the parent.
    host->addChild(screen);
    screen->keyBackClicked();
    screen->keyMenuClicked();
    EXPECT_EQ(host->requests, (Log{"back", "home"}));

    // The parent here is the test scene and not a Host, so there is nobody to take the key and the
    // call must simply do nothing.
    ControlTestScreen* orphan = ControlTestScreen::create("one_panel");
    scene->addChild(orphan);
    EXPECT_NO_THROW(orphan->keyBackClicked());
}

// ============================================================================================
// Shared state
// ============================================================================================

TEST_F(ControlLayerTest, ThereIsOneManagerAndOneUnitRecord) {
    // The manager is reached through three classes, and the same pointer each time shows that they
    // share one object.
    Tarnhollow::ControllerManager* manager = ControlLayer::getCtrlMgr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ControlLayer::getCtrlMgr(), manager);
    EXPECT_EQ(ControlServices::getCtrlMgr(), manager);
    EXPECT_EQ(OV4Layer::getCtrlMgr(), manager);

    // Comparing addresses, not contents, shows that both names lead to the same static record, so
    // a change made through one is seen through the other.
    EXPECT_EQ(&ControlLayer::_deviceDefinition, &ControlServices::_deviceDefinition);
    const DeviceDefinition unit(DeviceDefinition::DM_MANUAL, "Stage", "127.0.0.7", "00:11", "2.4");
    // Written through one class and read back through the other. The setter must store the record
    // and leave it marked dirty.
    ControlLayer::setDeviceInformation(unit);
    EXPECT_EQ(ControlServices::_deviceDefinition, unit);
    EXPECT_TRUE(ControlServices::_deviceDefinition.dirty);
}

// ============================================================================================
// The shipped panels
// ============================================================================================

namespace {

/// The resource root the build lays out: the shipped panels, images and fonts.
class ShippedPanelsTest : public ControlLayerTest {
protected:
    void SetUp() override {
        ControlLayerTest::SetUp();
        // Set after the base fixture's set-up, so these paths are the ones in force when a test
        // loads a panel.
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(std::string(RZ4_BINARY_DIR) + "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
    }
};

}  // namespace

TEST_F(ShippedPanelsTest, The404PanelLoadsCleanlyAndShowsTheScreensName) {
    ControlTestScreen* screen = shown("404", "", "Delay");
    ASSERT_EQ(screen->panels.size(), 1u);
    // Checked before the missing screen is loaded below, so it speaks for the 404 panel alone.
    EXPECT_TRUE(diagnostics.empty()) << allDiagnostics();
    auto* title = paneltest::component<fw::CCLabelBMFont>(screen->panels[0], "title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->getString(), "Delay");
    EXPECT_NE(paneltest::component<fw::CCLabelBMFont>(screen->panels[0], "notFound"), nullptr);

    // A name without a panel file still gives one panel. The "notFound" label, also found in the
    // 404 panel above, shows that this is the one that was put in its place.
    ControlTestScreen* missing = shown("NoSuchScreen", "", "Gone");
    ASSERT_EQ(missing->panels.size(), 1u);
    EXPECT_NE(paneltest::component<fw::CCLabelBMFont>(missing->panels[0], "notFound"), nullptr);
}

TEST_F(ShippedPanelsTest, TheElementTestScreenBuildsEveryElementOfTheControls) {
    ControlTestScreen* screen = shown("ElementTest", "Test", "Elements");
    ASSERT_EQ(screen->panels.size(), 2u);
    EXPECT_TRUE(diagnostics.empty()) << allDiagnostics();
    EXPECT_EQ(screen->pageDots.size(), 2u);
    struct Case {
        const char* id;
        std::function<bool(fw::CCNode*)> is;
    };
    // Tells bound controls from plain ones. The cast to a plain widget type alone would also
    // accept a bound control derived from it, so the rows for plain elements ask for both.
    auto bound = [](fw::CCNode* n) { return dynamic_cast<OV4GuiControl*>(n) != nullptr; };
    const Case first[] = {
        {"plainButton", [&](fw::CCNode* n) { return dynamic_cast<RZ4ControlButton*>(n) && !bound(n); }},
        {"toggleButton", [](fw::CCNode* n) { return dynamic_cast<OV4Button*>(n) != nullptr; }},
        {"selectOne", [](fw::CCNode* n) { return dynamic_cast<OV4Button*>(n) != nullptr; }},
        {"bumpButton", [](fw::CCNode* n) { return dynamic_cast<OV4ButtonBump*>(n) != nullptr; }},
        {"plainSlider", [&](fw::CCNode* n) { return dynamic_cast<RZ4Slider*>(n) && !bound(n); }},
        {"boundSlider", [](fw::CCNode* n) { return dynamic_cast<OV4Slider*>(n) != nullptr; }},
        {"ratioSlider", [](fw::CCNode* n) { return dynamic_cast<OV4CompRatioSlider*>(n) != nullptr; }},
        {"numberBox", [](fw::CCNode* n) { return dynamic_cast<RZ4TextBox*>(n) != nullptr; }},
        {"plainCombo", [&](fw::CCNode* n) { return dynamic_cast<RZ4ComboBox*>(n) && !bound(n); }},
        {"boundCombo", [](fw::CCNode* n) { return dynamic_cast<OV4ComboBox*>(n) != nullptr; }},
        {"plainMeter", [&](fw::CCNode* n) { return dynamic_cast<RZ4Meter*>(n) && !bound(n); }},
        {"boundMeter", [](fw::CCNode* n) { return dynamic_cast<OV4Meter*>(n) != nullptr; }},
        {"peakMeter", [](fw::CCNode* n) { return dynamic_cast<PeakMeter*>(n) != nullptr; }},
        {"ttfLabel", [&](fw::CCNode* n) { return dynamic_cast<fw::CCLabelTTF*>(n) && !bound(n); }},
        {"bitmapLabel", [&](fw::CCNode* n) { return dynamic_cast<fw::CCLabelBMFont*>(n) && !bound(n); }},
        {"boundLabel", [](fw::CCNode* n) { return dynamic_cast<OV4LabelBMString*>(n) != nullptr; }},
        {"filterMode", [](fw::CCNode* n) { return dynamic_cast<OV4ZRNFilterModeBMFloat*>(n) != nullptr; }},
    };
    // Looks in the panel's own id map and not in the screen's component map, so lookups add no
    // entries and the second panel can be examined below without being shown.
    for (const auto& c : first) {
        auto it = screen->panels[0].idMap.find(c.id);
        ASSERT_NE(it, screen->panels[0].idMap.end()) << c.id;
        EXPECT_TRUE(c.is(it->second)) << c.id;
    }
    for (const char* id : {"nineSliceImage", "fillImage", "fitImage", "plainImage", "betweenBlanks"})
        EXPECT_EQ(screen->panels[1].idMap.count(id), 1u) << id;
    // A hidden group is still built and entered under its id; only its visibility is off.
    EXPECT_FALSE(screen->panels[1].idMap.at("hiddenGroup")->isVisible());

    // the frames of the automatic rows stay inside their rows
    fw::CCNode* bump = screen->panels[0].idMap.at("bumpButton");
    fw::CCNode* row = bump->getParent();
    // The position is the button's centre, so adding 40, half of the width of 80 checked below,
    // gives its right edge.
    EXPECT_LE(bump->getPositionX() + 40.f, row->getContentSize().width);
    EXPECT_EQ(bump->getContentSize().width, 80.f);
}
