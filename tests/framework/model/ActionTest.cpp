// Actions: sequences with callbacks, tags, fades, moves, scales, repetition and animation.
#include <vector>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// Runs actions on nodes for a counted number of frames, then reads back position, opacity, scale,
// texture and the actions still running. Time moves through step(), 1/30 s a call, and the first
// step of a new action is its time zero, so an action of n frames needs n + 1 steps to finish.
// Watcher and Counter are callback targets whose fields the tests set beforehand or change between
// steps, to steer or record what happens when a sequence calls them.
class ActionTest : public fwtest::FrameworkTest {};

// Both node and tag must be set before the callback can fire, because done() goes through node to
// look the tag up.
class Watcher : public CCObject {
public:
    CCNode* node = nullptr;
    int tag = 0;
    int calls = 0;
    int stepAtCall = -1;
    int step = 0;
    bool sawRunning = false;
    unsigned int runningAtCall = 0;
    // The readings are taken inside the callback because they cannot be had later: after that step
    // the finished sequence has left the node, and the loop has moved step on to 41 by the time
    // the test checks.
    void done() {
        ++calls;
        stepAtCall = step;
        sawRunning = node->getActionByTag(tag) != nullptr;
        runningAtCall = node->numberOfRunningActions();
    }
};

TEST_F(ActionTest, FadeOutThenCallbackFiresOnceAtOneSecondAndSeesTheSequenceRunning) {
    CCScene* scene = runScene();
    CCSprite* sprite = CCSprite::create();
    scene->addChild(sprite);
    Watcher watcher;
    watcher.node = sprite;
    watcher.tag = 7;
    CCAction* seq = CCSequence::create(
        CCFadeOut::create(1.f), CCCallFunc::create(&watcher, callfunc_selector(Watcher::done)), nullptr);
    seq->setTag(7);
    sprite->runAction(seq);
    EXPECT_EQ(sprite->getActionByTag(7), seq);

    // Step 1 is the action's time zero; 30 more steps of 1/30 s make one second.
    for (watcher.step = 1; watcher.step <= 40; ++watcher.step) step();
    EXPECT_EQ(watcher.calls, 1);
    EXPECT_EQ(watcher.stepAtCall, 31);
    EXPECT_TRUE(watcher.sawRunning);
    // The fade and the callback are parts of one sequence, so the node counts a single running
    // action, not two.
    EXPECT_EQ(watcher.runningAtCall, 1u);
    EXPECT_EQ(sprite->getActionByTag(7), nullptr);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getOpacity(), 0);
}

TEST_F(ActionTest, FadesMovesAndScalesReachTheirTargets) {
    CCScene* scene = runScene();
    CCSprite* sprite = CCSprite::create();
    sprite->setOpacity(200);
    sprite->setPosition(10.f, 10.f);
    scene->addChild(sprite);
    // The three actions run side by side on one sprite, each on a different property, so none
    // disturbs another's end value.
    sprite->runAction(CCFadeTo::create(0.5f, 100));
    sprite->runAction(CCMoveBy::create(0.5f, CCPoint(30.f, -10.f)));
    sprite->runAction(CCScaleTo::create(0.5f, 2.f, 3.f));
    for (int i = 0; i < 9; ++i) step();  // halfway: 8 of 15 frames of time
    // Nine steps give 8/30 s of the 0.5 s, so x is 10 + 30 * 8/15 = 26. The opacity expected below
    // uses integer division, 200 - 53 = 147, and its margin of 1 allows for rounding either way.
    EXPECT_NEAR(sprite->getPositionX(), 10.f + 30.f * 8.f / 15.f, 1e-3f);
    EXPECT_NEAR(sprite->getOpacity(), 200 - 100 * 8 / 15, 1.f);
    // Ten more steps make 18 frames of time where 15 are enough, so the exact targets also show
    // that nothing overshoots.
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(sprite->getOpacity(), 100);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 40.f);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 0.f);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3.f);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);

    sprite->runAction(CCFadeIn::create(0.1f));
    // The fade lasts three frames and is done on the fourth step; it climbs from the 100 left by
    // the earlier fade to full opacity.
    for (int i = 0; i < 6; ++i) step();
    EXPECT_EQ(sprite->getOpacity(), 255);
}

TEST_F(ActionTest, MoveByWithZeroDurationFinishesAtOnce) {
    CCScene* scene = runScene();
    CCNode* node = CCNode::create();
    scene->addChild(node);
    node->runAction(CCMoveBy::create(0.f, CCPoint(5.f, 6.f)));
    // A single step is only time zero, yet with no duration it must both apply the whole offset
    // and remove the action.
    step();
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 6.f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, StopActionByTagRemovesOnlyThatAction) {
    CCScene* scene = runScene();
    CCNode* node = CCNode::create();
    scene->addChild(node);
    CCAction* a = node->runAction(CCDelayTime::create(5.f));
    // The tag is set after the action has started, so the lookup has to compare the tag held now,
    // not one noted by runAction.
    a->setTag(1);
    CCAction* b = node->runAction(CCDelayTime::create(5.f));
    b->setTag(2);
    node->stopActionByTag(1);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
    EXPECT_EQ(node->getActionByTag(2), b);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// While node is null, hit() just counts; once node is set, it also stops the action tagged 3 on
// that node.
class Counter : public CCObject {
public:
    int count = 0;
    CCNode* node = nullptr;
    void hit() {
        ++count;
        if (node) node->stopActionByTag(3);  // a callback that stops its own repeating action
    }
};

TEST_F(ActionTest, RepeatForeverRestartsUntilStoppedFromItsOwnCallback) {
    CCScene* scene = runScene();
    CCNode* node = CCNode::create();
    scene->addChild(node);
    Counter counter;
    CCAction* repeat = CCRepeatForever::create(CCSequence::create(
        CCDelayTime::create(0.1f), CCCallFunc::create(&counter, callfunc_selector(Counter::hit)), nullptr));
    repeat->setTag(3);
    node->runAction(repeat);
    for (int i = 0; i < 31; ++i) step();
    // After time zero come 30 frames, and one round of the delay takes three, so there are 30 / 3
    // = 10 calls. This holds only if a restart carries straight on: losing a frame to a new time
    // zero each round would give fewer.
    EXPECT_EQ(counter.count, 10);
    // From here the next call stops the action in the middle of its own step. That call comes on
    // the third of the ten steps, so the count ends at 11, where an unstopped action would reach
    // 13.
    counter.node = node;
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(counter.count, 11);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsOfANodeOffStageWaitUntilItEnters) {
    CCScene* scene = runScene();
    CCNode* node = CCNode::create();
    // The node has no parent across the next step, so the move must stay pending, neither applied
    // nor dropped, until addChild puts the node on stage.
    node->runAction(CCMoveBy::create(0.f, CCPoint(1.f, 0.f)));
    step();
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.f);
    scene->addChild(node);
    step();
    EXPECT_FLOAT_EQ(node->getPositionX(), 1.f);
}

TEST_F(ActionTest, AnimateShowsEachFrameAndRestoresTheOriginal) {
    fwtest::TempDir dir;
    CCTexture2D* original = CCTextureCache::sharedTextureCache()->addImage(
        fwtest::writePng(dir.file("original.png"), 4, 4, ccc4(255, 0, 0, 255)).c_str());
    CCTexture2D* frames = CCTextureCache::sharedTextureCache()->addImage(
        fwtest::writePng(dir.file("frames.png"), 8, 4, ccc4(0, 255, 0, 255)).c_str());
    ASSERT_TRUE(original && frames);

    CCScene* scene = runScene();
    CCSprite* sprite = CCSprite::createWithTexture(original);
    scene->addChild(sprite);
    CCAnimation* animation = CCAnimation::create();
    // The 8 by 4 image holds two 4 by 4 frames side by side, so the x origin of the texture
    // rectangle, 0 or 4, tells which one is showing.
    animation->addSpriteFrame(CCSpriteFrame::createWithTexture(frames, CCRect(0, 0, 4, 4)));
    animation->addSpriteFrame(CCSpriteFrame::createWithTexture(frames, CCRect(4, 0, 4, 4)));
    animation->setDelayPerUnit(0.1f);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(CCAnimate::create(animation));

    step();
    EXPECT_EQ(sprite->getTexture(), frames);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 0.f);
    // Three more steps make 0.1 s, exactly one frame delay, which brings up the second frame.
    for (int i = 0; i < 3; ++i) step();
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 4.f);
    // Two frames of 0.1 s last six steps after time zero; eight have now passed, so the animation
    // is over and the first texture is back.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(sprite->getTexture(), original);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

}  // namespace
