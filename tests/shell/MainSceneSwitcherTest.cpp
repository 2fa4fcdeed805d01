// The main scene's per-frame update and screen switcher, headless, with recording test screens
// registered for every screen id.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCIMEDispatcher.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/MenuBarLayer.h"
#include "shell/RZ4MessageBox.h"
#include "shell/RefusedEntry.h"
#include "tests/shell/SceneTestSupport.h"
#include "transfer/UnitNotices.h"

namespace {

using scenetest::Failure;
using scenetest::SceneTest;
using scenetest::TestScreen;

// Matches a whole event string anywhere in the log and ignores order and repeats. Tests that care
// about the order compare the entire vector instead.
bool contains(std::vector<std::string> const& events, std::string const& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

class MainSceneSwitcherTest : public SceneTest {};

TEST_F(MainSceneSwitcherTest, ARequestIsShownAtTheNextFrameLoadedSubscribedAndAboveTheBackground) {
    EXPECT_EQ(ScreenHost::current(), mainScene) << "screens reach the scene as their host";
    show(MainScene::SCREEN_START);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->id(), 1);
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
    EXPECT_EQ(shown()->getParent(), mainScene);
    // cocos2d draws the children of one parent in rising z-order, so only the relation of these
    // numbers matters: a screen raised past 4000 would cover a menu bar beside it.
    EXPECT_EQ(shown()->getZOrder(), 2000);
    EXPECT_EQ(mainScene->getMenuBar()->getZOrder(), 4000);
    EXPECT_EQ(shown()->getTouchPriority(), 10);
    EXPECT_TRUE(shown()->isLoaded());
    EXPECT_TRUE(shown()->isSubscribed());
    // The whole log is compared, so this also fails on a second load, a second subscribe or a
    // subscribe that comes before the load.
    EXPECT_EQ(log.events, (std::vector<std::string>{"load 1 panel 0 wizard 0", "subscribe 1"}));

    // Nothing requested: no further screen is built, and the shown one takes touches.
    step();
    step();
    // The count runs from the start of the test, so 1 means that both idle frames kept the first
    // screen.
    EXPECT_EQ(log.created, 1);
    EXPECT_TRUE(shown()->isTouchEnabled());
}

TEST_F(MainSceneSwitcherTest, AnotherPanelIndexOfTheShownScreenRebuildsIt) {
    // Screens from home on give way to discovery while no unit is connected, so the unit must be
    // online before such a screen is asked for.
    setOnline(true);
    show(MainScene::SCREEN_OUTPUT_PEQ, 1);
    ASSERT_NE(shown(), nullptr);
    // The number is copied now because the switch below destroys this screen; the serial tells two
    // instances with the same id apart.
    const int first = shown()->serial();

    show(MainScene::SCREEN_OUTPUT_PEQ, 2);
    ASSERT_NE(shown(), nullptr);
    EXPECT_NE(shown()->serial(), first);
    EXPECT_EQ(log.created, 2);
    EXPECT_EQ(log.alive, 1);
    EXPECT_EQ(mainScene->getCurrentPanelIndex(), 2);
    // The old screen unsubscribes and unloads before the new one loads, so the two never hold
    // subscriptions at the same time.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"load 17 panel 1 wizard 0", "subscribe 17", "unsubscribe 17",
                                        "unload 17", "load 17 panel 2 wizard 0", "subscribe 17"}));
}

TEST_F(MainSceneSwitcherTest, TheWizardsSubStateDecidesItsPageAndTheMenuBarLock) {
    setOnline(true);
    struct Case {
        int requested;
        int shownState;
        bool locked;
    };
    // Asking for 0 means no particular page and ends on 103. Of the pages tried, 5, 101 and 102
    // lock the bar, while 103, 104 and 105 leave it free.
    const Case cases[] = {{0, 103, false},  {5, 5, true},      {101, 101, true},
                          {102, 102, true}, {104, 104, false}, {105, 105, false}};
    for (auto const& c : cases) {
        // Passing through home clears the sub-state and the lock of the previous case, so each
        // result comes from its own request.
        show(MainScene::SCREEN_HOME);
        show(MainScene::SCREEN_WIZARD, 0, c.requested);
        EXPECT_EQ(mainScene->getCurrentScreen(), 20) << c.requested;
        EXPECT_EQ(mainScene->getCurrentWizardState(), c.shownState) << c.requested;
        // The page chosen is written back into the request as well: after asking for 0, both
        // values read 103.
        EXPECT_EQ(mainScene->getRequestedWizardState(), c.shownState) << c.requested;
        EXPECT_EQ(mainScene->getMenuBar()->isLocked(), c.locked) << c.requested;
        // Each case ends on a different state, so a load logged by an earlier case cannot satisfy
        // a later one.
        EXPECT_TRUE(contains(log.events, "load 20 panel 0 wizard " + std::to_string(c.shownState)))
            << c.requested;
    }
    // Leaving the wizard clears both sub-states and unlocks the bar.
    show(MainScene::SCREEN_WIZARD, 0, 5);
    show(MainScene::SCREEN_HOME);
    EXPECT_EQ(mainScene->getCurrentWizardState(), 0);
    EXPECT_EQ(mainScene->getRequestedWizardState(), 0);
    EXPECT_FALSE(mainScene->getMenuBar()->isLocked());
}

TEST_F(MainSceneSwitcherTest, HelpRemembersTheScreenAndSubStateAndHelpToHelpKeepsThem) {
    setOnline(true);
    show(MainScene::SCREEN_WIZARD, 0, 104);
    show(MainScene::SCREEN_HELP);
    EXPECT_EQ(mainScene->getSavedScreen(), 20);
    EXPECT_EQ(mainScene->getSavedWizardState(), 104);

    // Help again, in another variant: the screen left is help itself, which is not remembered.
    show(MainScene::SCREEN_HELP, 1);
    // Shows that the second request really switched variants, so the saved values below survived
    // an actual help-to-help change.
    EXPECT_EQ(mainScene->getCurrentPanelIndex(), 1);
    EXPECT_EQ(mainScene->getSavedScreen(), 20);
    EXPECT_EQ(mainScene->getSavedWizardState(), 104);

    // Back leaves help for the remembered page.
    mainScene->requestScreen(mainScene->getRequestedScreen(), 0);
    // Both this and the panel request above are pending when the next frame starts. The wizard
    // must return on page 104, not on the default 103.
    mainScene->requestBack();
    step();
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 20);
    EXPECT_EQ(mainScene->getCurrentWizardState(), 104);
}

TEST_F(MainSceneSwitcherTest, ALostUnitSendsScreensFromHomeOnBackToDiscoveryAndLeavesStartAndDiscovery) {
    struct Case {
        int screen;
        int after;
    };
    // Start (1) and discovery (2) need no unit and stay as they are; the others end on discovery.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {9, 2}, {20, 2}};
    for (auto const& c : cases) {
        // The previous case left the unit offline, and a screen above discovery would not stay up
        // without it.
        setOnline(true);
        show(c.screen);
        // Without this check a case expecting 2 could pass merely because discovery was still
        // shown from the case before.
        ASSERT_EQ(mainScene->getCurrentScreen(), c.screen);
        setOnline(false);
        step();
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), c.after) << c.screen;
    }
}

TEST_F(MainSceneSwitcherTest, WhileTheTuningsPageTransfersNothingSwitchesUntilTheQueueIsIdle) {
    setOnline(true);
    show(MainScene::SCREEN_WIZARD, 0, MainScene::WIZARD_MANAGE_TUNINGS);
    // From here three reasons to leave are pending at once: the lost unit, Home and Back. The busy
    // queue has to hold back all of them.
    files.busy = true;
    setOnline(false);
    mainScene->requestHome();
    mainScene->requestBack();
    step();
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 20);
    EXPECT_EQ(mainScene->getCurrentWizardState(), 102);
    // Still the first screen built: the page was not even rebuilt in place while the queue was
    // busy.
    EXPECT_EQ(log.created, 1);

    // Once the transfers end, the requests kept meanwhile act: home, then back from home, and the
    // lost unit ends on discovery.
    files.busy = false;
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 3);
    // Both flags drop in the same frame although only home is shown so far; the move on to
    // discovery takes effect in the next frame.
    EXPECT_FALSE(inside().homeRequested);
    EXPECT_FALSE(inside().backRequested);
    step();
    // Back from home and the lost unit both lead to 2, so this checks where the scene ends up, not
    // which of the two took it there.
    EXPECT_EQ(mainScene->getCurrentScreen(), 2);
}

TEST_F(MainSceneSwitcherTest, BackGoesOneLevelUpUnlessAWizardPageLocksTheBar) {
    setOnline(true);
    struct Case {
        int screen;
        int wizardState;
        int after;
    };
    // The two wizard rows differ only in the lock: page 103 goes up to home, while page 5 locks
    // the bar and stays on 20.
    const Case cases[] = {{3, 0, 2}, {9, 0, 3}, {17, 0, 3}, {20, 103, 3}, {20, 5, 20}};
    for (auto const& c : cases) {
        show(c.screen, 0, c.wizardState);
        mainScene->requestBack();
        step();
        // The second frame also exposes a Back that is handled twice: from 9 it would go on
        // through 3 to 2.
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), c.after) << c.screen << "/" << c.wizardState;
        // Holds for the locked page too: Back is dropped there, not kept for later as it is during
        // transfers. A kept one would fire as soon as the bar was unlocked.
        EXPECT_FALSE(inside().backRequested) << c.screen << "/" << c.wizardState;
        EXPECT_FALSE(fw::CCDirector::sharedDirector()->isEnded());
    }
}

// Parameterised instead of looped, because ending the director destroys the scene and each screen
// therefore needs a fresh fixture.
class BackEndsTheDirector : public MainSceneSwitcherTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackEndsTheDirector, OnTheStartAndDiscoveryScreens) {
    show(GetParam());
    mainScene->requestBack();
    step();
    // Read before the next step, since the scene and its flags no longer exist after it.
    EXPECT_FALSE(inside().backRequested);
    // The director ends at its next step, which also releases the scene.
    mainScene = nullptr;
    // The fixture's pointer is cleared before this step because it would dangle once the scene is
    // released.
    step();
    EXPECT_TRUE(fw::CCDirector::sharedDirector()->isEnded());
    // The scene takes itself out of both globals when it dies, so a later lookup finds null and
    // not a freed scene.
    EXPECT_EQ(MainScene::_instance, nullptr);
    EXPECT_EQ(ScreenHost::current(), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Screens, BackEndsTheDirector,
                         ::testing::Values(int(MainScene::SCREEN_START), int(MainScene::SCREEN_DISCOVERY)));

TEST_F(MainSceneSwitcherTest, HomeWorksFromEveryScreenAboveDiscoveryEvenWithALockedBar) {
    setOnline(true);
    struct Case {
        int screen;
        int wizardState;
        int after;
    };
    // Home does nothing on start and discovery, and it passes the lock that stops Back: wizard
    // page 5 goes to 3 here, but stays on 20 for Back.
    const Case cases[] = {{1, 0, 1}, {2, 0, 2}, {9, 0, 3}, {20, 5, 3}, {4, 0, 3}};
    for (auto const& c : cases) {
        show(c.screen, 0, c.wizardState);
        mainScene->requestHome();
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), c.after) << c.screen;
        // The request is used up even where it changes nothing; left set on screen 1 or 2, it
        // would fire on a later screen.
        EXPECT_FALSE(inside().homeRequested) << c.screen;
    }
}

TEST_F(MainSceneSwitcherTest, EverySwitchToDiscoveryResetsTheFileManagerAndEndsTheSceneBindings) {
    setOnline(true);
    show(MainScene::SCREEN_HOME);
    // Every value set here differs from its reset value, so a field that the reset forgets shows
    // up below.
    inside().presetNumber = 12;
    inside().presetName = "Club";
    inside().signalChain.geqMode = 1;
    inside().signalChain.mixerMode = 2;
    inside().signalChain.crossoverConfig = 5;
    inside().signalChain.outputPeqTypes[1] = 3;

    show(MainScene::SCREEN_DISCOVERY);
    EXPECT_EQ(files.inits, 1);
    // No preset is -1, not 0, unlike the signal chain fields, which go back to 0.
    EXPECT_EQ(inside().presetNumber, -1);
    EXPECT_EQ(inside().presetName, "");
    EXPECT_EQ(mainScene->getSignalChain().geqMode, 0);
    EXPECT_EQ(mainScene->getSignalChain().mixerMode, 0);
    EXPECT_EQ(mainScene->getSignalChain().crossoverConfig, 0);
    EXPECT_EQ(mainScene->getSignalChain().outputPeqTypes[1], 0);

    show(MainScene::SCREEN_HOME);
    show(MainScene::SCREEN_DISCOVERY);
    // Exactly one more than before: the visit to home in between did not reset the file manager.
    EXPECT_EQ(files.inits, 2);
}

TEST_F(MainSceneSwitcherTest, AScreenThatFailsToComeUpLeavesNoScreenBehindAndTheSceneFallsBack) {
    struct Case {
        const char* name;
        bool online;
        Failure failure;
        bool creatorThrows;
        int fallback;
    };
    // The fallback depends only on the unit, not on how the screen failed: home (3) with a unit,
    // discovery (2) without.
    const Case cases[] = {
        {"load fails, unit connected", true, Failure::Load, false, 3},
        {"subscribe fails, unit connected", true, Failure::Subscribe, false, 3},
        {"creator throws, unit connected", true, Failure::None, true, 3},
        {"load fails, no unit", false, Failure::Load, false, 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Discovery can be shown with or without a unit, which gives every case the same starting
        // point and replaces the fallback left by the one before.
        show(MainScene::SCREEN_DISCOVERY);
        setOnline(c.online);
        if (c.creatorThrows) {
            // Here no screen object ever exists, whereas the other failures strike one that has
            // already been built and must be released again.
            ScreenTable::setCreator(
                9, []() -> ControlLayer* { throw OV4::OV4Exception("Unknown GEQ layer menu sub state"); });
        } else {
            registerScreen(9, c.failure);
        }
        errors.clear();
        // The panel index is not 0 so that the check for 0 below proves the fallback does not
        // inherit it.
        show(MainScene::SCREEN_GEQ, 4);

        EXPECT_EQ(mainScene->getCurrentLayer(), nullptr);
        // 0 means no screen is shown. The fallback is only requested in this frame, so for one
        // frame the scene has neither layer nor current id.
        EXPECT_EQ(mainScene->getCurrentScreen(), 0);
        EXPECT_EQ(mainScene->getRequestedScreen(), c.fallback);
        EXPECT_EQ(mainScene->getRequestedPanelIndex(), 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("screen 9"), std::string::npos) << errors[0];

        // The failed screen is gone once the frame's pool drains; the next frame shows the fallback.
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), c.fallback);
        ASSERT_NE(shown(), nullptr);
        // Only the fallback is alive, so the failed screen was released and not leaked.
        EXPECT_EQ(log.alive, 1);
        registerScreen(9);
    }
}

TEST_F(MainSceneSwitcherTest, WhenTheFallbackFailsTooTheSceneStaysWithoutAScreenInsteadOfRetrying) {
    // With no unit connected the fallback is discovery, so making both 5 and 2 fail breaks the
    // request and then its fallback.
    registerScreen(2, Failure::Load);
    registerScreen(5, Failure::Load);
    show(MainScene::SCREEN_UTILITIES);
    EXPECT_EQ(mainScene->getRequestedScreen(), 2);
    step();
    EXPECT_EQ(mainScene->getCurrentLayer(), nullptr);
    // A failed fallback clears the request to 0 and does not ask for itself again, which would
    // fail in every frame.
    EXPECT_EQ(mainScene->getRequestedScreen(), 0);
    const int created = log.created;
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(log.created, created);
    EXPECT_EQ(log.alive, 0);
    // One error for screen 5 and one for screen 2; the five idle frames added none.
    EXPECT_EQ(errors.size(), 2u);

    // A valid request later still works.
    show(MainScene::SCREEN_START);
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
    EXPECT_NE(shown(), nullptr);
}

TEST_F(MainSceneSwitcherTest, AnIdWithoutCreatorOrOutsideTheTableShowsNoScreen) {
    setOnline(true);
    ScreenTable::setCreator(13, {});
    for (int id : {13, 25, -1}) {
        show(MainScene::SCREEN_HOME);
        show(id);
        // Unlike a screen that fails to load, which leaves 0 and a fallback request, an id with
        // nothing to build becomes the current one itself.
        EXPECT_EQ(mainScene->getCurrentScreen(), id);
        EXPECT_EQ(mainScene->getCurrentLayer(), nullptr);
        // The home screen shown before is gone, even though nothing took its place.
        EXPECT_EQ(log.alive, 0) << id;
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), id) << "not rebuilt every frame";
    }
}

TEST_F(MainSceneSwitcherTest, TheFirmwareUpdatesReportsAreDrainedEveryFrameAndCanReturnToStart) {
    setOnline(true);
    show(MainScene::SCREEN_UTILITIES);
    // Locked by hand to show that the return to start also frees the bar.
    mainScene->lockMenuBar(true);
    const int drains = firmware.drains;
    firmware.returnToStart = true;
    step();
    EXPECT_GT(firmware.drains, drains);
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
    EXPECT_FALSE(mainScene->getMenuBar()->isLocked());

    // The end of an upload reboots the unit, which drops it before the request arrives: the start
    // screen still follows, not discovery.
    show(MainScene::SCREEN_UTILITIES);
    // On its own the lost unit would send this screen to discovery. The return to start has to
    // win, and start then stays because it needs no unit.
    setOnline(false);
    firmware.returnToStart = true;
    step();
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
}

TEST_F(MainSceneSwitcherTest, TheMenuBarFollowsTheScreenAfterEachSwitch) {
    setOnline(true);
    show(MainScene::SCREEN_START);
    EXPECT_FALSE(mainScene->getMenuBar()->isVisible());
    show(MainScene::SCREEN_DISCOVERY);
    EXPECT_TRUE(mainScene->getMenuBar()->isVisible());
    show(MainScene::SCREEN_HOME);
    EXPECT_TRUE(mainScene->getMenuBar()->isVisible());
}

TEST_F(MainSceneSwitcherTest, TheBackAndMenuKeysOfTheShownScreenBecomeTheScenesRequests) {
    setOnline(true);
    show(MainScene::SCREEN_COMPRESSOR);
    // The key only sets a flag; the switch waits for the scene's next update, so the screen is not
    // torn down inside its own key handler.
    shown()->keyMenuClicked();
    EXPECT_TRUE(inside().homeRequested);
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 3);
    shown()->keyBackClicked();
    EXPECT_TRUE(inside().backRequested);
    step();
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 2);
}

/// The message boxes a screen holds that wait for the user, by the text they show.
std::vector<std::string> noticesOn(fw::CCNode* screen) {
    std::vector<std::string> out;
    // cocos2d creates the child array with the first child, so it is null for a screen without
    // any; the loop condition covers that and a null screen.
    fw::CCArray* children = screen ? screen->getChildren() : nullptr;
    // A box that was dismissed but is still attached is listed with "(closed) " in front, so the
    // exact comparisons in the test fail on a leftover box.
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* box = dynamic_cast<RZ4MessageBox*>(children->objectAtIndex(i)))
            out.push_back(std::string(box->awaitsDismissal() ? "" : "(closed) ") +
                          box->getTitleForState(fw::extension::CCControlStateNormal)->getCString());
    return out;
}

// What the transfers tell of the unit shows one notice at a time on the screen shown, each read
// (closed) before the next, through a change of screen; one told twice is said once, and a closed
// one's box goes.
TEST_F(MainSceneSwitcherTest, NoticesShowOneAtATimeEachReadBeforeTheNextThroughAScreenChange) {
    font("Fonts/HelNeueLight30.fnt");
    font("Fonts/HelMid15pt.fnt");
    image("Common/Button.png", 24, 24);
    image("Common/ButtonTransparent.png", 24, 24);
    setOnline(true);
    show(MainScene::SCREEN_HOME);
    // The first and third posts are equal in title and text, which makes the third the duplicate.
    // substr(8) drops "presets/", giving "Unit kept .rz4-upload-1".
    for (char const* file : {"presets/.rz4-upload-1", "presets/.rz4-upload-2", "presets/.rz4-upload-1"})
        UnitNotices::post(
            {"Unit kept " + std::string(file).substr(8), std::string("the unit will not delete ") + file});
    step();
    EXPECT_EQ(noticesOn(shown()), std::vector<std::string>{"Unit kept .rz4-upload-1"});
    step();
    EXPECT_EQ(noticesOn(shown()), std::vector<std::string>{"Unit kept .rz4-upload-1"}) << "not stacked";

    show(MainScene::SCREEN_UTILITIES);
    step();
    EXPECT_EQ(noticesOn(shown()), std::vector<std::string>{"Unit kept .rz4-upload-1"})
        << "unread, it follows";

    auto* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
    // Escape closes the box here and Return closes the next one, so both keys are covered.
    keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    // One frame both removes the closed box and shows the next notice.
    step();
    EXPECT_EQ(noticesOn(shown()), std::vector<std::string>{"Unit kept .rz4-upload-2"})
        << "the closed one's box went";
    keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
    step();
    step();
    EXPECT_EQ(noticesOn(shown()), std::vector<std::string>{}) << "the one told twice was said once";
}

/// A screen's owner that refuses every edited entry of its box, saying so its own way.
class EntryRefuser : public fw::CCObject {
public:
    // The callback holds this, so the object must stay where it was created. It must not run
    // during construction either, because said is initialised after refusal.
    EntryRefuser() : refusal([this](std::string const& why, std::string const&) { said.push_back(why); }) {}
    void onEntryEnd(fw::CCObject* sender, unsigned int) {
        auto* box = static_cast<RZ4TextBox*>(sender);
        // An untouched box, or one whose entry was taken back, is let through; that is what allows
        // the screen to go at the end of the test.
        if (box->isEdited()) refusal.refuse(box, "Not taken");
    }
    RefusedEntry refusal;
    std::vector<std::string> said;
};

// An entry the screen cannot take is said before the screen goes, and the screen stays: whether the
// touch that asked to leave ended the edit, or the request came while the box still had the focus.
// Once the refusal is closed and Escape took the entry back, the screen goes; a lost unit takes it
// away whatever is said.
TEST_F(MainSceneSwitcherTest, AScreenWithAnEntryItCannotTakeStaysAndSaysWhyWhenTheUserAsksToLeave) {
    setOnline(true);
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the unit lost" : "Home asked for");
        show(MainScene::SCREEN_INPUT_DELAY);
        ASSERT_NE(shown(), nullptr);
        RZ4TextBox* box =
            RZ4TextBox::create(fw::ccBLACK, "", fw::CCSize(200.f, 30.f), fw::kCCTextAlignmentLeft, nullptr,
                               "Arial", 15.f, 2.f, fw::ccWHITE, fw::ccWHITE);
        ASSERT_NE(box, nullptr);
        box->setPosition(400.f, 300.f);
        shown()->addChild(box);
        // The new leaves one reference with the test, which both paths through the loop give back
        // with release.
        auto* owner = new EntryRefuser();
        box->addTargetWithActionForEvents(owner, cccontrol_selector(EntryRefuser::onEntryEnd),
                                          RZ4TextBox::kRZ4TextBoxEventFocusLost);
        box->setFocus(true);
        fw::CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("20 ms", 5);
        // The loss comes before the key, so Home and the lost unit compete, and the result must be
        // discovery, not home.
        if (lost) setOnline(false);
        shown()->keyMenuClicked();
        step();
        step();
        if (lost) {
            EXPECT_EQ(mainScene->getCurrentScreen(), MainScene::SCREEN_DISCOVERY);
            owner->release();
            setOnline(true);
            continue;
        }
        ASSERT_EQ(mainScene->getCurrentScreen(), MainScene::SCREEN_INPUT_DELAY) << "the screen stays";
        EXPECT_EQ(owner->said, std::vector<std::string>{"Not taken"});
        EXPECT_EQ(std::string(box->getContentText()), "20 ms");
        shown()->keyMenuClicked();
        step();
        // The second request is held back while the refusal is still open, without being said
        // again: the count checked at the end is still 1.
        EXPECT_EQ(mainScene->getCurrentScreen(), MainScene::SCREEN_INPUT_DELAY) << "still said";
        owner->refusal.closed();
        step();
        // Once the refusal is closed the box has the focus again. The test stops here if it does
        // not, since the Escape below is meant for a box being edited.
        ASSERT_EQ(RZ4TextBox::hasFocus, box);
        // Escape takes the entry back, so the box no longer counts as edited and losing the focus
        // refuses nothing.
        box->keyEscapeClicked();
        shown()->keyMenuClicked();
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), MainScene::SCREEN_HOME);
        EXPECT_EQ(owner->said.size(), 1u);
        owner->release();
    }
}

}  // namespace
