// Touch dispatch: asking order, claiming and swallowing, changes during dispatch, layer registration.
#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

class TouchDispatcherTest : public fwtest::FrameworkTest {
protected:
    // Asked for at each use and not kept, so it is still right after a test has called SetUp
    // again.
    CCTouchDispatcher* dispatcher() { return CCDirector::sharedDirector()->getTouchDispatcher(); }

    // Sends one touch through began, moved and ended.
    void tap(float x = 10.f, float y = 10.f) {
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(1, x, y);
        CCSet* set = CCSet::create();
        set->addObject(touch);
        // The set holds the touch from here on and is itself autoreleased, so nothing needs
        // freeing afterwards, even when a handler throws out of the dispatch.
        touch->release();
        dispatcher()->touchesBegan(set, nullptr);
        dispatcher()->touchesMoved(set, nullptr);
        dispatcher()->touchesEnded(set, nullptr);
    }
};

// A handler that logs what it receives as "<name>:<b|m|e|c>".
class Handler : public CCNode, public CCTouchDelegate {
public:
    // The handler is autoreleased, so a test may pass it straight to the dispatcher. It keeps only
    // a pointer to the log, which must outlive every touch the handler can get.
    static Handler* create(std::vector<std::string>* log, const std::string& name, bool claims) {
        auto* h = new Handler();
        h->log_ = log;
        h->name_ = name;
        h->claims_ = claims;
        h->autorelease();
        return h;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        log_->push_back(name_ + ":b");
        // Runs after the entry is logged and before the claim is returned, so changes made here
        // happen in the middle of a dispatch.
        if (onBegan) onBegan();
        return claims_;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { log_->push_back(name_ + ":m"); }
    void ccTouchEnded(CCTouch*, CCEvent*) override { log_->push_back(name_ + ":e"); }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { log_->push_back(name_ + ":c"); }
    // The capital B sets the standard form, which gets the whole set, apart from the targeted one.
    // Its moves and ends are not logged.
    void ccTouchesBegan(CCSet*, CCEvent*) override { log_->push_back(name_ + ":B"); }
    std::function<void()> onBegan;

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
    bool claims_ = false;
};

typedef std::vector<std::string> Log;

// Nobody claims, so each handler is asked and the log shows the full order. Registration order is
// mixed on purpose: "min" is added fourth but asked first, and of the two at priority 0 the later
// one goes first.
TEST_F(TouchDispatcherTest, HandlersAreAskedByRisingPriorityAndNewestFirstAmongEquals) {
    Log log;
    dispatcher()->addTargetedDelegate(Handler::create(&log, "p5", false), 5, true);
    dispatcher()->addTargetedDelegate(Handler::create(&log, "first0", false), 0, true);
    dispatcher()->addTargetedDelegate(Handler::create(&log, "second0", false), 0, true);
    dispatcher()->addTargetedDelegate(Handler::create(&log, "min", false), INT_MIN + 1, true);
    dispatcher()->addTargetedDelegate(Handler::create(&log, "max", false), INT_MAX, true);
    tap();
    EXPECT_EQ(log, (Log{"min:b", "second0:b", "first0:b", "p5:b", "max:b"}));
}

TEST_F(TouchDispatcherTest, ClaimingAndSwallowingDecideWhoSeesTheTouch) {
    struct Case {
        const char* name;
        bool firstClaims, firstSwallows, secondClaims;
        Log expected;
    };
    const Case cases[] = {
        {"swallowing claim stops the touch", true, true, true, {"a:b", "a:m", "a:e"}},
        {"non-swallowing claim lets it go on", true, false, true, {"a:b", "b:b", "a:m", "b:m", "a:e", "b:e"}},
        {"no claim passes it on", false, true, true, {"a:b", "b:b", "b:m", "b:e"}},
        {"nobody claims: no moves or ends", false, true, false, {"a:b", "b:b"}},
    };
    for (const Case& c : cases) {
        // Run by hand to give each case a fresh start. The test framework calls the pair around
        // the whole test as well, so SetUp runs twice in a row at the beginning and TearDown twice
        // at the end, and both must bear that.
        SetUp();
        Log log;
        // "b" is registered first but has priority 1, so "a" at 0 is asked before it.
        dispatcher()->addTargetedDelegate(Handler::create(&log, "b", c.secondClaims), 1, true);
        dispatcher()->addTargetedDelegate(Handler::create(&log, "a", c.firstClaims), 0, c.firstSwallows);
        tap();
        EXPECT_EQ(log, c.expected) << c.name;
        TearDown();
    }
}

// Both handlers have priority 0 and the standard one was added first, yet it sees nothing until
// the swallowing handler is removed.
TEST_F(TouchDispatcherTest, StandardHandlersGetOnlyTouchesNobodySwallowed) {
    Log log;
    dispatcher()->addStandardDelegate(Handler::create(&log, "std", false), 0);
    Handler* targeted = Handler::create(&log, "t", true);
    dispatcher()->addTargetedDelegate(targeted, 0, true);
    tap();
    EXPECT_EQ(log, (Log{"t:b", "t:m", "t:e"}));
    dispatcher()->removeDelegate(targeted);
    log.clear();
    tap();
    EXPECT_EQ(log, (Log{"std:B"}));
}

TEST_F(TouchDispatcherTest, ChangesDuringADispatchTakeEffectWhenItEnds) {
    Log log;
    Handler* remover = Handler::create(&log, "remover", false);
    Handler* removed = Handler::create(&log, "removed", true);
    Handler* added = Handler::create(&log, "added", true);
    // At this point "remover" is being asked and "removed" is next in line. The removal must
    // already count for this touch, but the addition must wait, although priority -10 would put it
    // first.
    remover->onBegan = [&] {
        dispatcher()->removeDelegate(removed);
        dispatcher()->addTargetedDelegate(added, -10, true);
    };
    dispatcher()->addTargetedDelegate(removed, 1, true);
    dispatcher()->addTargetedDelegate(remover, 0, true);
    tap();
    // The removed handler is not called again, the added one not before the next touch.
    EXPECT_EQ(log, (Log{"remover:b"}));
    EXPECT_FALSE(dispatcher()->isRegistered(removed));
    log.clear();
    // Without this the second touch could register "added" again.
    remover->onBegan = nullptr;
    tap();
    // "added" now comes first, claims and swallows, so "remover" is not even asked.
    EXPECT_EQ(log, (Log{"added:b", "added:m", "added:e"}));
}

TEST_F(TouchDispatcherTest, ANodeRemovedInTheMiddleOfATouchGetsNoMoreOfIt) {
    Log log;
    CCScene* scene = runScene();
    Handler* node = Handler::create(&log, "node", true);
    scene->addChild(node);
    dispatcher()->addTargetedDelegate(node, 0, true);

    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(1, 5.f, 5.f);
    CCSet* set = new CCSet();  // kept across the step, which drains the autorelease pool
    set->addObject(touch);
    touch->release();
    dispatcher()->touchesBegan(set, nullptr);
    dispatcher()->removeDelegate(node);
    node->removeFromParentAndCleanup(true);  // the dispatcher's reference was the last but one
    step();                                  // drains the pool: the node is gone now
    // The node claimed this touch, so a claim still kept for it would lead to a call on a
    // destroyed object here.
    dispatcher()->touchesMoved(set, nullptr);
    dispatcher()->touchesEnded(set, nullptr);
    set->release();
    EXPECT_EQ(log, (Log{"node:b"}));
}

TEST_F(TouchDispatcherTest, ANodeThatRemovesItselfWhileHandlingATouchStaysAliveUntilTheDispatchEnds) {
    Log log;
    CCScene* scene = runScene();
    Handler* node = Handler::create(&log, "node", true);
    scene->addChild(node);
    // Drains the autorelease pool, which takes away the reference from create and makes the count
    // below exact.
    step();  // only the scene holds it now
    dispatcher()->addTargetedDelegate(node, 0, true);
    node->onBegan = [&] {
        dispatcher()->removeDelegate(node);
        node->removeFromParentAndCleanup(true);
        // Scene and dispatcher make 2, and leaving the scene takes that to 1. The dispatcher's
        // share must last until the dispatch ends, because ccTouchBegan still reads a member after
        // this function returns.
        log.push_back(std::to_string(node->retainCount()));  // still held by the dispatcher
    };
    tap();
    EXPECT_EQ(log, (Log{"node:b", "1"}));
}

// A layer that logs its begins; touch mode one by one.
class TouchLayer : public CCLayer {
public:
    // The log must outlive the layer, which keeps only the pointer. The touch mode is set here,
    // before a test can enable touch, so the layer registers for single touches.
    static TouchLayer* create(Log* log, const std::string& name) {
        auto* layer = new TouchLayer();
        layer->init();
        layer->log_ = log;
        layer->name_ = name;
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        log_->push_back(name_);
        // Never claims, so every registered layer is asked and a layer registered twice would show
        // up twice.
        return false;
    }

private:
    Log* log_ = nullptr;
    std::string name_;
};

TEST_F(TouchDispatcherTest, LayersRegisterOnEnterParentBeforeChildrenSoChildrenAreAskedFirst) {
    Log log;
    CCScene* scene = runScene();
    TouchLayer* parent = TouchLayer::create(&log, "parent");
    TouchLayer* child = TouchLayer::create(&log, "child");
    parent->setTouchEnabled(true);
    child->setTouchEnabled(true);
    parent->addChild(child);
    // Both layers were enabled off stage and register only now, on entering: the parent, then the
    // child. With equal priority the newest is asked first, hence the child.
    scene->addChild(parent);
    tap();
    EXPECT_EQ(log, (Log{"child", "parent"}));

    // Enabled while on stage: registers at once, so it is the newest.
    TouchLayer* late = TouchLayer::create(&log, "late");
    scene->addChild(late);
    late->setTouchEnabled(true);
    // Enabling again must not register again: "late" appears once in the log.
    late->setTouchEnabled(true);
    log.clear();
    tap();
    EXPECT_EQ(log, (Log{"late", "child", "parent"}));

    // Leaving the stage removes every registration.
    parent->removeFromParentAndCleanup(true);
    log.clear();
    tap();
    EXPECT_EQ(log, (Log{"late"}));
}

TEST_F(TouchDispatcherTest, ALayerThatRegisteredItselfKeepsOneEntryWhenTouchIsEnabled) {
    Log log;
    CCScene* scene = runScene();
    TouchLayer* layer = TouchLayer::create(&log, "layer");
    scene->addChild(layer);
    // The layer is registered by hand before touch is enabled, so enabling must find that entry
    // and not add a second one.
    dispatcher()->addTargetedDelegate(layer, INT_MIN + 1, true);
    layer->setTouchEnabled(true);
    tap();
    EXPECT_EQ(log, (Log{"layer"}));
    // Leaving the stage must also remove the entry that was made by hand.
    layer->removeFromParentAndCleanup(true);
    log.clear();
    tap();
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatcherTest, TheViewTurnsFramePixelsIntoTouchLocations) {
    Log log;
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setFrameSize(2048.f, 1536.f);
    // The frame is twice the design size each way, so pixel (200, 100) becomes (100, 50) in the
    // view. The other location counts from the bottom, so its y is 768 - 50 = 718.
    view->setDesignResolutionSize(1024.f, 768.f, kResolutionNoBorder);
    struct Where : CCNode, CCTouchDelegate {
        CCPoint gl, ui;
        bool ccTouchBegan(CCTouch* t, CCEvent*) override {
            gl = t->getLocation();
            ui = t->getLocationInView();
            return true;
        }
    };
    // Not autoreleased: the test keeps its own reference, reads the recorded points after the
    // touch, and releases it at the end.
    auto* where = new Where();
    dispatcher()->addTargetedDelegate(where, 0, true);
    int id = 7;
    float x = 200.f, y = 100.f;  // pixels from the top-left of a double-density frame
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_FLOAT_EQ(where->ui.x, 100.f);
    EXPECT_FLOAT_EQ(where->ui.y, 50.f);
    EXPECT_FLOAT_EQ(where->gl.x, 100.f);
    EXPECT_FLOAT_EQ(where->gl.y, 718.f);
    dispatcher()->removeDelegate(where);
    where->release();
}

TEST_F(TouchDispatcherTest, AHandlerThatThrowsLeavesTheDispatcherUsable) {
    Log log;
    Handler* thrower = Handler::create(&log, "thrower", true);
    thrower->onBegan = [] { throw std::runtime_error("handler failed"); };
    dispatcher()->addTargetedDelegate(thrower, 0, true);
    // The exception leaves tap() during the began phase, so the moved and ended phases of this
    // touch are never sent.
    EXPECT_THROW(tap(), std::runtime_error);
    // Not locked any more: a registration applies at once.
    dispatcher()->removeDelegate(thrower);
    // A dispatcher that still thought it was dispatching would put the removal off.
    EXPECT_FALSE(dispatcher()->isRegistered(thrower));
    dispatcher()->addTargetedDelegate(Handler::create(&log, "next", true), 0, true);
    log.clear();
    tap();
    EXPECT_EQ(log, (Log{"next:b", "next:m", "next:e"}));
}

}  // namespace
