// The application delegate's director set-up, headless: a recording renderer stands in for the
// window's GL renderer and the panel loader gets the frame size the controller would give it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "controls/panel/PanelLoader.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/render/RecordingRenderer.h"
#include "shell/MainScene.h"
#include "shell/ScreenTable.h"

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector::sharedDirector()->setRenderer(&renderer);
        ScreenTable::clear();
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({});
        PanelLoader::getInstance()->layout = 1;
    }
    /// Launches with the given layout and frame size; returns what was printed.
    std::string launch(int layout, float width, float height) {
        fw::CCEGLView::sharedOpenGLView()->setFrameSize(width, height);
        PanelLoader::getInstance()->layout = layout;
        PanelLoader::getInstance()->frameSize = fw::CCSize(width, height);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(application.applicationDidFinishLaunching());
        return testing::internal::GetCapturedStdout();
    }

    fw::RecordingRenderer renderer;
    AppDelegate application;
};

TEST_F(AppDelegateTest, TheDesignResolutionFollowsTheLayoutAndTheFramesAspectInPoints) {
    struct Case {
        int layout;
        float frameWidth;
        float frameHeight;
        float designWidth;
        float designHeight;
    };
    const Case cases[] = {
        {1, 1024.f, 768.f, 1024.f, 768.f},
        {1, 2048.f, 1536.f, 1024.f, 768.f},  // a backing scale of 2 keeps the design in points
        {0, 1024.f, 768.f, 426.6667f, 320.f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector::sharedDirector()->setRenderer(&renderer);
        EXPECT_EQ(launch(c.layout, c.frameWidth, c.frameHeight), "Layout=" + std::to_string(c.layout) + "\n");
        fw::CCSize design = fw::CCEGLView::sharedOpenGLView()->getDesignResolutionSize();
        EXPECT_NEAR(design.width, c.designWidth, 0.001f);
        EXPECT_FLOAT_EQ(design.height, c.designHeight);
        EXPECT_EQ(fw::CCEGLView::sharedOpenGLView()->getResolutionPolicy(), fw::kResolutionNoBorder);
    }
}

TEST_F(AppDelegateTest, LaunchingSetsSearchPathsFrameRateAndRunsTheSceneOnTheStartScreen) {
    EXPECT_EQ(launch(1, 1024.f, 768.f), "Layout=1\n");
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    EXPECT_EQ(fw::CCFileUtils::sharedFileUtils()->getSearchPaths(),
              (std::vector<std::string>{"medium", "data"}));
    EXPECT_EQ(director->getAnimationInterval(), double(1.f / 30.f));
    EXPECT_EQ(application.getAnimationInterval(), double(1.f / 30.f));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.f);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getOpenGLView(), fw::CCEGLView::sharedOpenGLView());

    ASSERT_NE(MainScene::_instance, nullptr);
    EXPECT_EQ(MainScene::_instance->getRequestedScreen(), 1);
    director->step(1.f / 30.f);
    director->step(1.f / 30.f);
    EXPECT_EQ(director->getRunningScene(), MainScene::_instance);
    EXPECT_EQ(MainScene::_instance->getCurrentScreen(), 1);
    EXPECT_FALSE(MainScene::_instance->getMenuBar()->isVisible());
}

TEST_F(AppDelegateTest, LeavingTheForegroundStopsTheAnimationAndReturningStartsIt) {
    launch(1, 1024.f, 768.f);
    application.applicationDidEnterBackground();
    EXPECT_FALSE(fw::CCDirector::sharedDirector()->isAnimating());
    application.applicationWillEnterForeground();
    EXPECT_TRUE(fw::CCDirector::sharedDirector()->isAnimating());
}

}  // namespace
