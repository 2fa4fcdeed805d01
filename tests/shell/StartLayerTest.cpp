// The start screen inside the main scene, built from the shipped "Start" panel (and from variants of
// it written by the tests), touched through the framework's dispatcher.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/resources/CCUserDefault.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/RZ4MessageBox.h"
#include "shell/StartLayer.h"
#include "shell/UrlLauncher.h"
#include "tests/shell/SceneTestSupport.h"

namespace {

// RZ4_BINARY_DIR has to be a string literal, as the compiler joins it to the one that follows it.
const std::string kResources = RZ4_BINARY_DIR "/resources";

// Puts the real StartLayer under id 1 and leaves the logging TestScreen of SceneTest under ids 2
// to 20. So log counts the screens reached from the start screen, not the start screen itself.
class StartLayerTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The start screen checks that settings can be saved: in the test's own folder.
        ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        // Drops the shared instance, so that the next use makes one that looks under the
        // XDG_CONFIG_HOME just set instead of keeping an earlier path.
        fw::CCUserDefault::purgeSharedUserDefault();
        // Files the test writes come first; the shipped panel, images and fonts after them.
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath("");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths(
            {dir.path(), kResources + "/medium", kResources + "/data"});
        // Has to follow SceneTest::SetUp, which clears the table and registers a TestScreen for id
        // 1 too; this creator takes that one's place.
        ScreenTable::setCreator(1, [] { return StartLayer::create(); });
        // The launcher reads browserStarts at each call, so a test can change the outcome halfway.
        // It records the address even when it reports failure. As it captures this fixture,
        // TearDown has to take it out again.
        UrlLauncher::setLauncher([this](std::string const& url) {
            opened.push_back(url);
            return browserStarts;
        });
    }
    void TearDown() override {
        UrlLauncher::setLauncher({});
        SceneTest::TearDown();
        // Comes after the scene is gone, so that an instance bound to the test's folder does not
        // pass to the next test.
        fw::CCUserDefault::purgeSharedUserDefault();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // Null when the current layer is another screen, such as a TestScreen, so tests assert it
    // before they rely on it.
    StartLayer* start() const { return dynamic_cast<StartLayer*>(mainScene->getCurrentLayer()); }
    // Null both when the panel has no component of that id and when the component is not a button.
    // The start screen must be the current one, since start() is dereferenced unchecked.
    RZ4ControlButton* button(std::string const& id) const {
        auto found = start()->components->find(id);
        return found == start()->components->end() ? nullptr : dynamic_cast<RZ4ControlButton*>(found->second);
    }
    /// The node's centre in view points (origin top-left, y down).
    static fw::CCPoint centreInView(fw::CCNode* node) {
        // Half the content size is the centre in the node's own space, whatever its anchor. World
        // y runs up and view y runs down, so on the 768 point high scene a world y of 700 becomes
        // a view y of 68.
        const fw::CCSize size = node->getContentSize();
        const fw::CCPoint world = node->convertToWorldSpace(fw::CCPoint(size.width / 2, size.height / 2));
        return fw::CCPoint(world.x, 768.f - world.y);
    }
    void tapOn(fw::CCNode* node) {
        const fw::CCPoint p = centreInView(node);
        tap(p.x, p.y);
    }
    /// A "Start" panel of the test's own, found before the shipped one.
    void writeStartPanel(std::string const& components) {
        std::filesystem::create_directories(dir.file("PanelXML/tablet"));
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement.
        std::ofstream(dir.file("PanelXML/tablet/Start.xml"))
            << "<Settings gridX=\"16\" gridY=\"12\"/>\n<Panel>\n"
            << components << "</Panel>\n";
    }

    std::vector<std::string> opened;
    bool browserStarts = true;
};

TEST_F(StartLayerTest, TheShippedPanelHasBothButtonsTaggedAndTheMenuBarIsHidden) {
    show(MainScene::SCREEN_START);
    ASSERT_NE(start(), nullptr);
    ASSERT_NE(button("WatchAppDemo"), nullptr);
    ASSERT_NE(button("SearchForDevices"), nullptr);
    EXPECT_EQ(button("WatchAppDemo")->getTag(), StartLayer::TAG_WATCH_APP_DEMO);
    EXPECT_EQ(button("SearchForDevices")->getTag(), StartLayer::TAG_SEARCH_FOR_DEVICES);
    EXPECT_STREQ(start()->getPanelName(), "Start");
    EXPECT_STREQ(start()->getDisplayName(), "Start");
    EXPECT_FALSE(mainScene->getMenuBar()->isVisible());
}

TEST_F(StartLayerTest, SearchForDevicesOpensTheDiscoveryScreenAtTheNextFrameOnlyOnce) {
    show(MainScene::SCREEN_START);
    RZ4ControlButton* search = button("SearchForDevices");
    ASSERT_NE(search, nullptr);
    tapOn(search);
    // No frame runs between the two taps, so the second still reaches the start screen while the
    // first request is waiting.
    tapOn(search);
    EXPECT_EQ(mainScene->getRequestedScreen(), 2);
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 2);
    // StartLayer does not write to the log, so 1 means that the two taps together built a single
    // TestScreen.
    EXPECT_EQ(log.created, 1) << "one discovery screen";
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(mainScene->getMenuBar()->isVisible());
}

TEST_F(StartLayerTest, WatchAppDemoOpensTheVideoAndStaysOnTheStartScreen) {
    show(MainScene::SCREEN_START);
    ASSERT_NE(button("WatchAppDemo"), nullptr);
    tapOn(button("WatchAppDemo"));
    step();
    // Comparing the whole vector also checks that one tap opens the address once.
    EXPECT_EQ(opened, std::vector<std::string>{StartLayer::kDemoVideoUrl});
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
}

TEST_F(StartLayerTest, WatchAppDemoWithoutABrowserToStartSaysSoInAMessageBox) {
    show(MainScene::SCREEN_START);
    ASSERT_NE(start()->getMessageBox(), nullptr);
    EXPECT_FALSE(start()->getMessageBox()->isActive());
    tapOn(button("WatchAppDemo"));
    EXPECT_FALSE(start()->getMessageBox()->isActive()) << "a browser started: nothing to say";

    browserStarts = false;
    tapOn(button("WatchAppDemo"));
    step();
    // One address from the tap that started a browser and one from the tap that failed.
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_TRUE(start()->getMessageBox()->isActive());
    fw::CCString* shown = start()->getMessageBox()->getTitleForState(fw::extension::CCControlStateNormal);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->getCString(), "No web browser could be started");
    EXPECT_EQ(start()->getMessageBox()->shownCause(),
              std::string("Open the video in a browser at ") + StartLayer::kDemoVideoUrl)
        << "the address, to open by hand";
    // It covers nothing of the screen: neither the emblem and the tagline nor either button.
    RZ4MessageBox* box = start()->getMessageBox();
    const fw::CCRect said = ClearPlacement::worldFrame(box);
    const std::vector<fw::CCRect> shownBeside = ClearPlacement::shownFrames(box, {box});
    // Keeps the loop below from passing on an empty or short list, where it would have little or
    // nothing to compare.
    EXPECT_GE(shownBeside.size(), 4u) << "the emblem, the tagline and the two buttons";
    for (fw::CCRect const& other : shownBeside)
        EXPECT_FALSE(said.intersectsRect(other)) << "covers " << other.origin.x << "," << other.origin.y
                                                 << " " << other.size.width << "x" << other.size.height;
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
}

TEST_F(StartLayerTest, TheMissingBrowserStaysSaidUntilATouchReturnOrEscape) {
    show(MainScene::SCREEN_START);
    browserStarts = false;
    RZ4MessageBox* box = start()->getMessageBox();
    ASSERT_NE(box, nullptr);
    enum Act { Touch, Return, Escape };
    // Each pass begins with the box closed by the one before, so the loop also shows that the
    // message can come up again after each way of closing it.
    for (Act act : {Touch, Return, Escape}) {
        SCOPED_TRACE(act);
        tapOn(button("WatchAppDemo"));
        for (int i = 0; i < 300; ++i) step();  // five seconds, far past any fade
        ASSERT_TRUE(box->isActive());
        EXPECT_TRUE(box->isVisible());
        EXPECT_GT(box->getOpacity(), 0);
        fw::CCKeypadDispatcher* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
        // A point near the top left corner, away from the demo button: the touch need not land on
        // anything in particular to close the message.
        if (act == Touch) tap(10.f, 10.f);
        if (act == Return) keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
        if (act == Escape) keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        step();
        EXPECT_FALSE(box->isActive());
        EXPECT_FALSE(box->isVisible());
    }
}

TEST_F(StartLayerTest, ATouchReleasedOutsideTheButtonDoesNothing) {
    show(MainScene::SCREEN_START);
    RZ4ControlButton* search = button("SearchForDevices");
    ASSERT_NE(search, nullptr);
    const fw::CCPoint p = centreInView(search);
    down(p.x, p.y);
    // View y runs down, so this drags the finger 300 points up, off the button, before it is
    // lifted.
    move(p.x, p.y - 300.f);
    up(p.x, p.y - 300.f);
    step();
    // Still 1, the request made by show(): the release asked for no other screen.
    EXPECT_EQ(mainScene->getRequestedScreen(), 1);
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
}

TEST_F(StartLayerTest, APanelWithoutTheDemoButtonStillSearches) {
    writeStartPanel(
        "<Button id=\"SearchForDevices\" labelText=\"Search\" pos=\"8,3;5,1\"/>\n"
        "<Label id=\"WatchAppDemo\" text=\"not a button\" fontFile=\"Fonts/HelMid24pt.fnt\" "
        "pos=\"8,6;5,1\"/>\n");
    show(MainScene::SCREEN_START);
    ASSERT_NE(start(), nullptr);
    // The component exists but is a label, so the cast in button() gives null.
    EXPECT_EQ(button("WatchAppDemo"), nullptr);
    EXPECT_EQ((*start()->components)["WatchAppDemo"]->getTag(), 0) << "a label of that id is left alone";
    tapOn(button("SearchForDevices"));
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 2);
}

TEST_F(StartLayerTest, AButtonWithAnotherTagDoesNothing) {
    show(MainScene::SCREEN_START);
    // The node is autoreleased, so the test does not release it; it is used before the next frame
    // runs.
    fw::CCNode* other = fw::CCNode::create();
    other->setTag(7);
    start()->handleButton(other, 0);
    start()->handleButton(nullptr, 0);
    // A screen change takes effect at a frame, so without this step a wrong request would go
    // unseen by the check of the current screen.
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(StartLayerTest, SettingsThatCannotBeSavedAreSaidOnceWithThePathAndTheReason) {
    struct Case {
        const char* name;
        bool blocked;  ///< a file where the settings folder belongs
    };
    // The writable case runs first and must leave no notice, so the notice in the second case
    // comes from the blocked folder.
    const Case cases[] = {{"a writable home", false}, {"an unwritable home", true}};
    for (const Case& c : cases) {
        // Clears what the previous case or the set-up left there, so each case starts from an
        // empty settings folder.
        std::filesystem::remove_all(dir.file("config"));
        std::filesystem::create_directories(dir.file("config"));
        // A plain file takes the name the settings folder needs, so the folder cannot be made and
        // the system's reason is "Not a directory", the text expected below.
        if (c.blocked) std::ofstream(dir.file("config/rz4control")) << "x";
        fw::CCUserDefault::purgeSharedUserDefault();
        // Goes by way of another screen so that the start screen is built anew; in the second case
        // it is already the current one.
        show(MainScene::SCREEN_DISCOVERY);
        show(MainScene::SCREEN_START);
        ASSERT_NE(start(), nullptr) << c.name;
        fw::CCLabelBMFont* notice = start()->getCannotSaveNotice();
        if (!c.blocked) {
            EXPECT_EQ(notice, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(notice, nullptr) << c.name;
        EXPECT_STREQ(notice->getString(),
                     ("Settings cannot be saved in " + dir.file("config/rz4control/UserDefault.xml") +
                      ": Not a directory")
                         .c_str());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->getParent(), start());

        // Once: the start screen made again says nothing more.
        show(MainScene::SCREEN_DISCOVERY);
        show(MainScene::SCREEN_START);
        ASSERT_NE(start(), nullptr);
        EXPECT_EQ(start()->getCannotSaveNotice(), nullptr);
    }
}

}  // namespace
