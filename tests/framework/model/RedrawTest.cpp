// Drawing only what changed: the director draws a frame after a change to anything drawn and skips
// drawing while nothing changed; child edits made during a walk wait for its end.
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// A node whose draw() shows data of its own, as meters and graphs do.
class Gauge : public CCNode {
public:
    static Gauge* create() {
        auto* g = new Gauge();
        g->autorelease();
        return g;
    }
    void setLevel(float level) {
        // Setting the value already shown returns before asking for a redraw, so a caller may set
        // the level every tick without costing a frame.
        if (level == level_) return;
        level_ = level;
        // The framework can't see a change to a subclass's own data. Without this call the new
        // level would stay off the screen until something else caused a frame.
        setNeedsRedraw();
    }
    void draw() override {
        // The corner opposite the origin is (10, level_). A test below finds the bar in the
        // renderer's commands by that y.
        ccDrawSolidRect(CCPointZero, CCPoint(10.f, level_), ccc4f(0.f, 1.f, 0.f, 1.f));
    }

private:
    float level_ = 1.f;
};

class RedrawTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        scene = runScene();
        // 4 by 4 pixels of 4 bytes, all 255: opaque white. Both textures get the same pixels, so
        // what a test changes by swapping them is the texture object, not its content.
        std::vector<uint8_t> pixels(4 * 4 * 4, 255);
        for (CCTexture2D** t : {&red, &blue}) {
            *t = new CCTexture2D();
            ASSERT_TRUE((*t)->initWithStraightRGBA(pixels, 4, 4));
        }
        sprite = CCSprite::createWithTexture(red);
        label = CCLabelTTF::create("level", "Arial", 16.f);
        gauge = Gauge::create();
        layer = CCLayerColor::create(ccc4(10, 20, 30, 255), 100.f, 100.f);
        for (CCNode* n : std::initializer_list<CCNode*>{sprite, label, gauge, layer}) scene->addChild(n);
        first = CCNode::create();
        second = CCNode::create();
        // Distinct z values, so that moving the second child to -1 really changes the order.
        layer->addChild(first, 1);
        layer->addChild(second, 2);
        // Building the scene leaves a frame owed. Drawing it here lets each test start with
        // nothing pending, which the counts of 0 rely on.
        step();
    }
    void TearDown() override {
        // Gives back the references that new made in SetUp(). The base class goes last, in the
        // reverse order of the set-up.
        red->release();
        blue->release();
        FrameworkTest::TearDown();
    }

    /// Frames drawn by one step.
    int framesOfOneStep() {
        // The renderer's count runs on from frame to frame, so the difference is what this one
        // step drew.
        const int before = renderer.framesBegun();
        step();
        return renderer.framesBegun() - before;
    }

    CCScene* scene = nullptr;
    CCTexture2D* red = nullptr;
    CCTexture2D* blue = nullptr;
    CCSprite* sprite = nullptr;
    CCLabelTTF* label = nullptr;
    Gauge* gauge = nullptr;
    CCLayerColor* layer = nullptr;
    CCNode* first = nullptr;
    CCNode* second = nullptr;
};

TEST_F(RedrawTest, EveryChangeToWhatIsDrawnDrawsTheNextStepAndOnlyThatOne) {
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // The lambdas reach sprite, layer and the others through the fixture, not through copies. They
    // therefore act on the nodes of the latest SetUp(), although the table is built before the
    // later ones run.
    const Case cases[] = {
        {"position", [&] { sprite->setPosition(CCPoint(5.f, 6.f)); }},
        {"scale", [&] { sprite->setScale(2.f); }},
        {"rotation", [&] { sprite->setRotation(30.f); }},
        {"anchor", [&] { sprite->setAnchorPoint(CCPoint(0.f, 0.f)); }},
        {"content size", [&] { layer->changeWidth(50.f); }},
        {"visibility", [&] { gauge->setVisible(false); }},
        {"colour", [&] { sprite->setColor(ccc3(255, 0, 0)); }},
        {"opacity", [&] { sprite->setOpacity(128); }},
        {"texture", [&] { sprite->setTexture(blue); }},
        {"frame", [&] { sprite->setDisplayFrame(CCSpriteFrame::createWithTexture(red, CCRect(0, 0, 2, 2))); }},
        {"flip", [&] { sprite->setFlipX(true); }},
        {"label text", [&] { label->setString("changed"); }},
        {"child added", [&] { layer->addChild(CCNode::create()); }},
        {"child removed", [&] { layer->removeChild(first); }},
        {"children reordered", [&] { layer->reorderChild(second, -1); }},
        {"custom drawing's data", [&] { gauge->setLevel(20.f); }},
        // An action's first step is its time zero, where nothing has moved yet.
        {"running action",
         [&] {
             // The step taken here uses up time zero, so the step measured after apply() is the
             // first that moves the sprite.
             sprite->runAction(CCMoveBy::create(1.f, CCPoint(30.f, 0.f)));
             step();
         }},
        {"scene replaced", [&] { CCDirector::sharedDirector()->replaceScene(CCScene::create()); }},
        {"animation restarted", [&] { CCDirector::sharedDirector()->startAnimation(); }},
    };
    for (const Case& c : cases) {
        // The first case uses the scene that the test framework has already set up, and the last
        // one is left for it to tear down. In between, each case gets a fresh scene, so no change
        // carries over into the next.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        EXPECT_EQ(framesOfOneStep(), 0) << c.change << ": nothing changed yet";
        c.apply();
        EXPECT_EQ(framesOfOneStep(), 1) << c.change;
        // The action lasts a second and goes on moving the sprite, so the step after the measured
        // one rightly draws as well.
        if (std::string(c.change) != "running action") {
            EXPECT_EQ(framesOfOneStep(), 0) << c.change << ": drawn once is enough";
        }
    }
}

TEST_F(RedrawTest, SettingWhatIsAlreadyShownDrawsNothing) {
    const CCPoint at = sprite->getPosition();
    // The calls from here on repeat what SetUp() left in place, such as the text "level", the
    // gauge's level of 1 and the layer's 100 by 100. A setter that asked for a redraw without
    // comparing would show up as one frame.
    sprite->setPosition(at);
    sprite->setScale(sprite->getScale());
    sprite->setColor(sprite->getColor());
    sprite->setOpacity(sprite->getOpacity());
    sprite->setVisible(true);
    sprite->setTexture(red);
    label->setString("level");
    gauge->setLevel(1.f);
    layer->changeWidthAndHeight(100.f, 100.f);
    EXPECT_EQ(framesOfOneStep(), 0);
}

TEST_F(RedrawTest, AChangeMadeByATickIsDrawnInThatStepAndAnActionEveryStepItMoves) {
    struct Ticker : CCNode {
        Gauge* gauge = nullptr;
        float level = 1.f;
        // Each call raises the level by one, so setLevel() always sees a new value and asks for a
        // frame.
        void tick(float) { gauge->setLevel(level += 1.f); }
    };
    auto* ticker = new Ticker();
    ticker->gauge = gauge;
    scene->addChild(ticker);
    // The scene holds the node now, so the reference from new is given up.
    ticker->release();
    ticker->schedule(schedule_selector(Ticker::tick), 0.f);
    step();  // the timer's time zero
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(framesOfOneStep(), 1) << "tick " << i;
        // The gauge's bar in this frame has the height the tick just gave it.
        bool found = false;
        for (const auto& cmd : renderer.commands())
            if (cmd.vertices.size() == 4 && cmd.vertices[2].y == ticker->level) found = true;
        EXPECT_TRUE(found) << "tick " << i;
    }
    ticker->unscheduleAllSelectors();
    EXPECT_EQ(framesOfOneStep(), 0);

    sprite->runAction(CCMoveBy::create(3 * fwtest::kFrame, CCPoint(30.f, 0.f)));
    int frames = 0;
    // Of the six steps the first is the action's time zero, the next three move the sprite by 10
    // each, and the last two come after its end: three frames, ending at x 30.
    for (int i = 0; i < 6; ++i) frames += framesOfOneStep();
    EXPECT_EQ(frames, 3) << "one frame per step of the action, none after it ended";
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 30.f);
}

TEST_F(RedrawTest, TheReferenceSwitchDrawsEveryStep) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setRedrawEveryFrame(true);
    EXPECT_EQ(framesOfOneStep(), 1);
    EXPECT_EQ(framesOfOneStep(), 1);
    director->setRedrawEveryFrame(false);
    EXPECT_EQ(framesOfOneStep(), 0);

    // The environment sets it for the whole run.
    fwtest::ScopedEnv always("RZ4_FULL_REDRAW", "1");
    // The variable is read when a director is made, so the old one has to go before the next
    // sharedDirector() call can pick up the new value.
    CCDirector::purgeSharedDirector();
    EXPECT_TRUE(CCDirector::sharedDirector()->isRedrawEveryFrame());
    fwtest::ScopedEnv never("RZ4_FULL_REDRAW", "0");
    CCDirector::purgeSharedDirector();
    // A variable set to "0" counts as off; being set is not enough.
    EXPECT_FALSE(CCDirector::sharedDirector()->isRedrawEveryFrame());
}

TEST_F(RedrawTest, ChangesOffStageDrawNothingUntilTheNodeJoins) {
    CCSprite* offStage = CCSprite::createWithTexture(blue);
    // No parent holds the sprite yet, and the step below drains the autorelease pool, so the test
    // keeps its own reference until the scene has taken one.
    offStage->retain();
    offStage->setPosition(CCPoint(40.f, 40.f));
    offStage->setOpacity(10);
    EXPECT_EQ(framesOfOneStep(), 0);
    scene->addChild(offStage);
    offStage->release();
    EXPECT_EQ(framesOfOneStep(), 1);
}

TEST_F(RedrawTest, AHiddenNodeOrAChildOfOneDrawsNothingUntilShownAgain) {
    CCSprite* inner = CCSprite::createWithTexture(blue);
    layer->addChild(inner);
    struct Case {
        const char* hidden;
        CCNode* hide;
        CCNode* change;
    };
    const Case cases[] = {{"the node itself", sprite, sprite}, {"its parent", layer, inner}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        // Draws the frame still owed, in the first round for adding the inner sprite, so that the
        // next count covers the hiding alone.
        step();
        c.hide->setVisible(false);
        EXPECT_EQ(framesOfOneStep(), 1) << "hiding changes the picture";
        c.change->setPosition(CCPoint(7.f, 8.f));
        // One point forth and one back, without end: the node keeps moving through all the steps
        // counted below, because hiding does not stop its actions.
        c.change->runAction(CCRepeatForever::create(
            CCSequence::create(CCMoveBy::create(fwtest::kFrame, CCPoint(1.f, 0.f)),
                               CCMoveBy::create(fwtest::kFrame, CCPoint(-1.f, 0.f)), nullptr)));
        int frames = 0;
        for (int i = 0; i < 5; ++i) frames += framesOfOneStep();
        EXPECT_EQ(frames, 0) << "a hidden node moving draws nothing";
        c.hide->setVisible(true);
        // The changes made while hidden were not lost: this one frame shows the node where it has
        // got to by now.
        EXPECT_EQ(framesOfOneStep(), 1) << "showing it draws";
        // Needed before the next round, in which the sprite is visible again: its movement would
        // draw frames while the layer is hidden and break the count of 0.
        c.change->stopAllActions();
    }
}

// A node whose draw() adds a child to its parent and removes one of its siblings.
class Meddler : public CCNode {
public:
    CCNode* victim = nullptr;
    CCNode* added = nullptr;
    void draw() override {
        // The edits are made once. Later frames, including those of the next round, where this
        // node is still a child of the layer, only pass through here.
        if (!victim) return;
        // The parent is being walked at this moment, so both edits wait until the walk over its
        // children is over.
        getParent()->removeChild(victim);
        getParent()->addChild(added);
        victim = nullptr;
    }
};

TEST_F(RedrawTest, ChildEditsDuringAWalkWaitForItsEndWhateverTheZOrder) {
    // With -1 the meddler is drawn before the layer itself and the victim, at 0, after it; with 1
    // both come after the layer.
    for (int z : {-1, 1}) {
        auto* meddler = new Meddler();
        meddler->autorelease();
        CCNode* victim = Gauge::create();
        meddler->victim = victim;
        meddler->added = Gauge::create();
        layer->addChild(meddler, z);
        layer->addChild(victim, z + 1);
        // Keeps the victim alive for the checks after the layer has let it go.
        victim->retain();
        // One child leaves and one joins, so the count must be the same after the step.
        const unsigned int children = layer->getChildrenCount();
        EXPECT_EQ(framesOfOneStep(), 1);
        EXPECT_EQ(victim->getParent(), nullptr) << "z " << z;
        EXPECT_FALSE(victim->isRunning()) << "z " << z;
        EXPECT_EQ(meddler->added->getParent(), layer) << "z " << z;
        EXPECT_TRUE(meddler->added->isRunning()) << "z " << z;
        EXPECT_EQ(layer->getChildrenCount(), children) << "z " << z;
        victim->release();
        // The edits changed the picture: the next step draws it without the victim.
        EXPECT_EQ(framesOfOneStep(), 1) << "z " << z;
        EXPECT_EQ(framesOfOneStep(), 0) << "z " << z;
    }
}

}  // namespace
