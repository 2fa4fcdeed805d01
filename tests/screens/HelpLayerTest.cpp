// The help screen with the shipped "Help" panel: the picture for the screen help was opened from,
// the back button's request, touches left to the panel, the menu bar unlocked when it goes (also
// when the scene itself goes with help shown), and every shipped picture loadable.
#include "tests/screens/ScreenSteps.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "screens/HelpLayer.h"
#include "shell/MenuBarLayer.h"

namespace {

constexpr int kHelp = 4;

// One row serves two checks: what pictureFor() returns for the pair, and which texture the opened
// help screen then shows. The wizard state separates the rows of screen 20, where 103 to 105 have
// pictures while 102 and 106, just outside that range, have none.
struct Row {
    int screen;
    int wizardState;
    const char* picture;  ///< null: the panel's own stays
};
// Every picture and the saved screens without one.
const Row kRows[] = {
    {3, 0, "Help/home.png"},
    {5, 0, "Help/system_info.png"},
    {6, 0, "Help/presets.png"},
    {7, 0, "Help/meters.png"},
    {8, 0, "Help/autoeq.png"},
    {9, 0, "Help/geq.png"},
    {10, 0, "Help/zrn.png"},
    {11, 0, "Help/rta.png"},
    {12, 0, "Help/sig_gen.png"},
    {13, 0, "Help/sub-synth.png"},
    {14, 0, "Help/compressor.png"},
    {15, 0, "Help/input_delay.png"},
    {16, 0, "Help/crossover.png"},
    {17, 0, "Help/peq.png"},
    {18, 0, "Help/limiter.png"},
    {19, 0, "Help/alignment_delay.png"},
    {20, 103, "Help/wizard.png"},
    {20, 104, "Help/wizard_autoeq_options.png"},
    {20, 105, "Help/wizard_options.png"},
    {1, 0, nullptr},
    {2, 0, nullptr},
    {4, 0, nullptr},
    {20, 5, nullptr},
    {20, 102, nullptr},
    {20, 106, nullptr},
    {21, 0, nullptr},
};

class HelpLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kHelp, [] { return HelpLayer::create(); });
        // Id 4 is left out because it belongs to the real help screen registered above. Id 21 gets
        // no creator, as the picture test skips opening it.
        for (int id : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
            ScreenTable::setCreator(id, &screenstest::emptyScreen);  // to come from and return to
    }
    /// Shows `screen` (with the wizard's sub-state), then help from it.
    HelpLayer* helpFrom(int screen, int wizardState = 0) {
        // The wizard state is requested before the screen opens, so it is already in place when
        // help opens and chooses its picture.
        mainScene->requestWizardState(wizardState);
        open(screen);
        // The cast gives null if something other than the help screen came up, which is why
        // callers assert on the result.
        return dynamic_cast<HelpLayer*>(open(kHelp));
    }
    // The shared cache returns the same texture object for a file it already holds, so tests can
    // compare pointers to tell which picture is in use.
    fw::CCTexture2D* texture(const char* file) {
        return fw::CCTextureCache::sharedTextureCache()->addImage(file);
    }
};

TEST_F(HelpLayerTest, ShowsThePictureOfTheScreenItWasOpenedFromOrKeepsThePanelsOwn) {
    for (Row const& row : kRows) {
        SCOPED_TRACE("screen " + std::to_string(row.screen) + ", wizard " + std::to_string(row.wizardState));
        const char* chosen = HelpLayer::pictureFor(row.screen, row.wizardState);
        if (row.picture) {
            // This has to stop the test, since building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(std::string(chosen), row.picture);
        } else {
            EXPECT_EQ(chosen, nullptr);
        }
        // Rows 4 and 21 end here, after the check of the plain lookup.
        if (row.screen == kHelp || row.screen > 20) continue;  // not a screen help is opened from

        ASSERT_NE(helpFrom(row.screen, row.wizardState), nullptr);
        EXPECT_EQ(mainScene->getSavedScreen(), row.screen);
        auto* image = component<fw::CCSprite>("HelpImage");
        ASSERT_NE(image, nullptr);
        // A null row means help left the sprite alone, so the texture expected is the one the
        // panel itself names, Help/default.png.
        EXPECT_EQ(image->getTexture(), texture(row.picture ? row.picture : "Help/default.png"));
    }
}

TEST_F(HelpLayerTest, TheImageDrawsWithTheChosenPictureInsideThePanelsFrame) {
    ASSERT_NE(helpFrom(16), nullptr);
    step();
    const fw::CCTexture2D* crossover = texture("Help/crossover.png");
    int drawn = 0;
    for (auto const& command : renderer.commands()) {
        if (command.state.texture != crossover) continue;
        ++drawn;
        for (auto const& vertex : command.vertices) {
            // The frame is 960 by 580 points centred on (512, 330), so x may run from 32 to 992
            // and y from 40 to 620, with half a point allowed for rounding.
            EXPECT_GE(vertex.x, 512.f - 480.f - 0.5f);
            EXPECT_LE(vertex.x, 512.f + 480.f + 0.5f);
            EXPECT_GE(vertex.y, 330.f - 290.f - 0.5f);
            EXPECT_LE(vertex.y, 330.f + 290.f + 0.5f);
        }
    }
    // The count also keeps the bounds above from passing merely because nothing was drawn.
    EXPECT_EQ(drawn, 1);
}

TEST_F(HelpLayerTest, BackReturnsToTheSavedScreenAndWizardMenu) {
    struct Case {
        int screen, wizardState;
    };
    // The wizard case carries a sub-state of 105, so returning to screen 20 without restoring its
    // menu would fail.
    for (Case const& c : {Case{16, 0}, Case{20, 105}, Case{3, 0}}) {
        SCOPED_TRACE(c.screen);
        ASSERT_NE(helpFrom(c.screen, c.wizardState), nullptr);
        auto* back = component<RZ4ControlButton>("BackButton");
        ASSERT_NE(back, nullptr);
        // A finger on the button: the screen claims no touch, so it reaches the button.
        screenstest::tapAt(back->getParent()->convertToWorldSpace(back->getPosition()));
        // Back only files a request. It is checked before the step, and the current screen after
        // it, because the change takes place during the frame.
        EXPECT_EQ(mainScene->getRequestedScreen(), c.screen);
        EXPECT_EQ(mainScene->getRequestedWizardState(), c.wizardState);
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), c.screen);
        EXPECT_EQ(mainScene->getCurrentWizardState(), c.wizardState);
    }
}

TEST_F(HelpLayerTest, BackDoesNothingWhileAnotherScreenIsCurrentAndNoTouchIsClaimed) {
    open(16);
    HelpLayer* stray = HelpLayer::create();
    ASSERT_NE(stray, nullptr);
    // The saved screen is set to 9, unlike the current 16, so a back press that was acted on would
    // show up as a request for 9.
    inside().savedScreen = 9;
    stray->backPressed(nullptr, 32);
    EXPECT_EQ(mainScene->getRequestedScreen(), 16);
    fw::CCTouch touch;
    touch.setTouchInfo(1, 100.f, 100.f);
    EXPECT_FALSE(stray->ccTouchBegan(&touch, nullptr));
}

TEST_F(HelpLayerTest, APanelWithoutTheImageOrTheButtonIsPassedOver) {
    // The first panel has the right id on the wrong type, a label, and the second has neither
    // control. Both must open and draw a frame without an error being reported.
    usePanels({{"Help", R"(<Settings gridX="1024" gridY="768"/><Panel>
                   <Label id="HelpImage" text="not a sprite" pos="512,330;400,40"/>
                 </Panel>)"}});
    ASSERT_NE(helpFrom(16), nullptr);
    step();
    EXPECT_TRUE(errors.empty());
    usePanels({{"Help", R"(<Settings gridX="1024" gridY="768"/><Panel/>)"}});
    ASSERT_NE(helpFrom(3), nullptr);
    step();
    EXPECT_TRUE(errors.empty());
}

TEST_F(HelpLayerTest, LeavingHelpUnlocksTheMenuBar) {
    ASSERT_NE(helpFrom(3), nullptr);
    // This second help layer is not put on the scene, so its destruction can be tested apart from
    // any change of screen.
    HelpLayer* stray = HelpLayer::create();
    stray->retain();
    // The lock is set after both layers exist, so finding it cleared later points to the layer's
    // end and not to its creation.
    mainScene->lockMenuBar(true);
    ASSERT_TRUE(mainScene->getMenuBar()->isLocked());
    stray->release();
    step();  // the pool's hold ends with the frame
    EXPECT_FALSE(mainScene->getMenuBar()->isLocked());
}

TEST_F(HelpLayerTest, DestroyingTheSceneWithHelpShownEndsCleanly) {
    ASSERT_NE(helpFrom(3), nullptr);
    fw::CCDirector::purgeSharedDirector();  // the scene goes first, then its screens
    EXPECT_EQ(MainScene::_instance, nullptr);
}

TEST_F(HelpLayerTest, EveryShippedPictureLoadsFromTheResourceRoot) {
    std::vector<std::string> files = {"Help/default.png"};
    for (Row const& row : kRows)
        if (row.picture) files.push_back(row.picture);
    // Nineteen rows name a picture and the default makes twenty. Adding a picture to the table
    // means raising this number.
    EXPECT_EQ(files.size(), 20u);
    for (std::string const& file : files) {
        fw::CCTexture2D* loaded = texture(file.c_str());
        ASSERT_NE(loaded, nullptr) << file;
        // The size equals the frame that the drawing test checks against, 960 by 580.
        EXPECT_EQ(loaded->getContentSize().width, 960.f) << file;
        EXPECT_EQ(loaded->getContentSize().height, 580.f) << file;
    }
}

}  // namespace
