// Director: the frame's order, the autorelease pool, scenes, design resolution, ending.
#include <string>
#include <vector>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// Checks the shared director by stepping it and watching what each step runs, draws and frees.
// Changes such as replacing the scene or ending are asked for first and carried out by the next
// step, so the tests look at the state on both sides of step(). Tracked nodes report their own
// destruction through a flag, which shows when the autorelease pool, a scene or the director lets
// go of them.
class DirectorTest : public fwtest::FrameworkTest {
protected:
    // Flags that tracked nodes set when freed. They live in the fixture because TearDown's purge
    // frees whatever the running scene still holds, after the test body has returned.
    bool destroyed = false;
    bool kept = false;
};

// A node whose destructor sets the caller's flag. The flag is written without a check, so it must
// be non-null and outlive the node; a test's local variable would be too short-lived for a node
// still in the running scene at the end.
class Tracked : public CCNode {
public:
    static Tracked* create(bool* destroyed) {
        auto* t = new Tracked();
        t->destroyed_ = destroyed;
        // Hands the only reference to the autorelease pool: unless a parent takes its own
        // reference first, the node dies when the pool drains.
        t->autorelease();
        return t;
    }
    ~Tracked() override { *destroyed_ = true; }

private:
    bool* destroyed_ = nullptr;
};

TEST_F(DirectorTest, ANodeWithNoParentIsFreedAfterOneStep) {
    Tracked::create(&destroyed);
    // Nothing is freed at once; the pool drains as part of the step, so a new node stays usable
    // until then.
    EXPECT_FALSE(destroyed);
    step();
    EXPECT_TRUE(destroyed);

    CCScene* scene = runScene();
    scene->addChild(Tracked::create(&kept));
    step();
    EXPECT_FALSE(kept) << "a parent keeps its children";
    CCDirector::purgeSharedDirector();
    EXPECT_TRUE(kept) << "purging the director frees the running scene's children";
}

TEST_F(DirectorTest, DesignResolutionWithNoBorderFillsTheFrame) {
    struct Case {
        float frameW, frameH;
        float visibleW, visibleH;
        float originX, originY;
        CCRect viewport;
    };
    // No border takes the larger of the two scales. For 1600 by 900 that is 1600 / 1024 = 1.5625,
    // against 900 / 768 = 1.17. The visible height is then 900 / 1.5625 = 576, the origin (768 -
    // 576) / 2 = 96, and the viewport 768 * 1.5625 = 1200 high, starting at (900 - 1200) / 2 =
    // -150.
    const Case cases[] = {
        {2048.f, 1536.f, 1024.f, 768.f, 0.f, 0.f, CCRect(0.f, 0.f, 2048.f, 1536.f)},
        {1024.f, 768.f, 1024.f, 768.f, 0.f, 0.f, CCRect(0.f, 0.f, 1024.f, 768.f)},
        // A wider frame crops the top and bottom of the design area.
        {1600.f, 900.f, 1024.f, 576.f, 0.f, 96.f, CCRect(0.f, -150.f, 1600.f, 1200.f)},
    };
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    for (const Case& c : cases) {
        view->setFrameSize(c.frameW, c.frameH);
        view->setDesignResolutionSize(1024.f, 768.f, kResolutionNoBorder);
        // The window size stays the design size in every case; only the visible part shrinks when
        // the frame crops it.
        EXPECT_EQ(director->getWinSize(), CCSize(1024.f, 768.f));
        EXPECT_FLOAT_EQ(director->getVisibleSize().width, c.visibleW) << c.frameW;
        EXPECT_FLOAT_EQ(director->getVisibleSize().height, c.visibleH) << c.frameW;
        EXPECT_FLOAT_EQ(director->getVisibleOrigin().x, c.originX) << c.frameW;
        EXPECT_FLOAT_EQ(director->getVisibleOrigin().y, c.originY) << c.frameW;
        EXPECT_EQ(view->getViewPortRect(), c.viewport) << c.frameW;
    }
}

TEST_F(DirectorTest, AStepRunsTimersThenActionsThenDrawsThroughTheRenderer) {
    std::vector<std::string> log;
    struct Node : CCNode {
        std::vector<std::string>* log = nullptr;
        void tick(float) {
            log->push_back("timer");
            // Asks for a redraw from the timer, so that the measured step has a reason to draw.
            setNeedsRedraw();
        }
        void draw() override { log->push_back("draw"); }
    };
    struct Logger : CCActionInstant {
        std::vector<std::string>* log = nullptr;
        void update(float) override { log->push_back("action"); }
    };
    CCScene* scene = runScene();
    auto* node = new Node();
    node->log = &log;
    scene->addChild(node);
    // The scene holds its own reference after addChild, so the one from new is given up here; the
    // action below is handled the same way after runAction.
    node->release();
    node->schedule(schedule_selector(Node::tick), 0.f);
    step();  // the timer's time zero
    // Drops whatever the first step logged, so the comparison covers one whole step only.
    log.clear();
    auto* action = new Logger();
    action->log = &log;
    node->runAction(action);
    action->release();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "action", "draw"}));
    EXPECT_EQ(renderer.framesBegun(), renderer.framesEnded());
    EXPECT_EQ(renderer.frame().designSize, CCSize(1024.f, 768.f));
}

TEST_F(DirectorTest, ReplacingTheSceneExitsAndReleasesTheOldOne) {
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* first = runScene();
    first->addChild(Tracked::create(&destroyed));
    CCScene* second = CCScene::create();
    director->replaceScene(second);
    // The swap happens in this step. The first scene was held by the director alone, so it goes,
    // and its tracked child with it; first must not be used after this.
    step();
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_TRUE(second->isRunning());
    EXPECT_TRUE(destroyed);
}

TEST_F(DirectorTest, EndingExitsTheSceneAndStopsTheFrames) {
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = runScene();
    scene->addChild(Tracked::create(&destroyed));
    director->end();
    // end() only records the wish, so code still running in the current frame keeps a live
    // director and scene.
    EXPECT_FALSE(director->isEnded());
    const int frames = renderer.framesBegun();
    step();
    EXPECT_TRUE(director->isEnded());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // The count was taken before the step, so equality shows that the ending step begins no frame.
    EXPECT_EQ(renderer.framesBegun(), frames);
}

TEST_F(DirectorTest, AStoppedAnimationRunsNothingButStillDrainsThePool) {
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = runScene();
    struct Counter : CCNode {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    auto* counter = new Counter();
    scene->addChild(counter);
    counter->release();
    counter->scheduleUpdate();
    director->stopAnimation();
    // Made while the animation is stopped, so its destruction shows that the pool is drained even
    // in a step that runs no updates.
    Tracked::create(&destroyed);
    step();
    EXPECT_EQ(counter->updates, 0);
    EXPECT_TRUE(destroyed);
    director->startAnimation();
    step();
    EXPECT_EQ(counter->updates, 1);
}

TEST_F(DirectorTest, SettingsForTheApplicationAreKept) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setAnimationInterval(double(1.f / 30.f));
    director->setContentScaleFactor(1.f);
    director->setDisplayStats(false);
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    // The interval is a float widened to double, and the same expression is used on both sides, as
    // double 1.0 / 30.0 is too far from it for this comparison.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), double(1.f / 30.f));
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getOpenGLView(), CCEGLView::sharedOpenGLView());
}

class App : public CCApplication {
public:
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return true;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

TEST_F(DirectorTest, TheApplicationLaunchesThenRunsTheInstalledLoop) {
    App app;
    // Constructing the application is enough to make it the shared one; nothing else registers it.
    EXPECT_EQ(CCApplication::sharedApplication(), &app);
    CCApplication::setMainLoop([&] {
        app.calls.push_back("loop");
        return 3;
    });
    EXPECT_EQ(app.run(), 3);
    // The loop is set on the class, not on app, and captures app by reference, so it has to be
    // cleared before app goes out of scope. It also sets up the second case: with no loop, run()
    // still launches and then returns 0.
    CCApplication::setMainLoop(nullptr);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"launch", "loop", "launch"}));
}

}  // namespace
