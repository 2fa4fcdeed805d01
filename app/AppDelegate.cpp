/*
 * Sets up the director from the shared view and the panel loader's frame size and layout, then
 * starts the main scene. AppController stores both before it runs the application, and launching
 * relies on that order. The background and foreground handlers only stop and restart the
 * director's animation.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <cassert>

#include "controls/panel/PanelLoader.h"
#include "core/Diagnostics.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "shell/MainScene.h"

bool AppDelegate::applicationDidFinishLaunching() {
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);

    PanelLoader* loader = PanelLoader::getInstance();
    const fw::CCSize frame = loader->frameSize;
    assert((loader->layout == 0 || loader->layout == 1) && "the layout is tablet (1) or mobile (0)");
    const float designHeight = loader->layout == 1 ? kTabletDesignHeight : kMobileDesignHeight;
    const float longSide = std::max(frame.width, frame.height);
    const float shortSide = std::min(frame.width, frame.height);
    // Long side over short side gives a landscape width even for a portrait frame: a tablet frame
    // of 2048 x 1536 or 1536 x 2048 yields 768 * 2048 / 1536 = 1024 by 768.
    view->setDesignResolutionSize(designHeight * longSide / shortSide, designHeight, fw::kResolutionNoBorder);

    diag::infof("Layout=%d\n", loader->layout);

    fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});

    director->setContentScaleFactor(1.f);
    director->setDisplayStats(false);
    // The single-precision value is the one the frame clock has always used.
    director->setAnimationInterval(double(1.f / 30.f));
    // Taken from the director, so the application and the director share one interval.
    setAnimationInterval(director->getAnimationInterval());

    MainScene* scene = MainScene::create();
    scene->requestScreen(MainScene::SCREEN_START);
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    fw::CCDirector::sharedDirector()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    fw::CCDirector::sharedDirector()->startAnimation();
}
