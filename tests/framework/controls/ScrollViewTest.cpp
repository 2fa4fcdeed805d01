// Scroll views: offsets and limits, bounce, animated offsets, dragging and gliding, touch order,
// content, and clipping through the renderer's scissor.
#include "tests/framework/controls/ControlsTestSupport.h"

using namespace fw;
using namespace fw::extension;

namespace {

// Drives scroll views through offsets set by code and through a simulated finger, then checks
// where the content ends up. The offset is the container's position inside the view, so it falls
// from 0 to view size minus content size as later content comes in. Animations, glides and bounces
// advance only when a test steps frames. A delegate owned by the fixture records the offset at
// each report, and the clipping test reads the scissor from the recorded draw commands.
class OffsetLog : public CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView* view) override { offsets.push_back(view->getContentOffset()); }
    void scrollViewDidZoom(CCScrollView*) override {}
    std::vector<CCPoint> offsets;
};

class ScrollViewTest : public fwtest::ControlsTest {
protected:
    /// A 100 x 100 view at (100, 100) onto 300 x 200 of content, on the scene.
    CCScrollView* makeView(CCSize content = CCSize(300.f, 200.f)) {
        // The content size is set after creation and therefore differs from the view size. All
        // views of a test report to the same log, so its entries add up until a test clears them.
        CCScrollView* view = CCScrollView::create(CCSize(100.f, 100.f));
        view->setContentSize(content);
        view->setPosition(CCPoint(100.f, 100.f));
        view->setDelegate(&log);
        scene->addChild(view);
        return view;
    }
    // Frames last 0.02 s, so five of them cover an animation of 0.1 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) step(0.02f);
    }
    OffsetLog log;
};

TEST_F(ScrollViewTest, LimitsHoldOffsetsOnlyWhenBounceIsOff) {
    struct Case {
        const char* name;
        CCSize content;
        CCScrollViewDirection direction;
        CCPoint asked, heldWithoutBounce;
    };
    // The lower limit is view minus content: 100 - 300 = -200 across and 100 - 200 = -100 upwards;
    // the upper one is 0. Content of 50 x 40 turns this round, with a lower limit of (50, 60)
    // above the upper one. Held offsets then become x = 0 and y = 60, which puts the content's top
    // edge at 60 + 40 = 100, the view's top.
    const Case cases[] = {
        {"within", CCSize(300, 200), kCCScrollViewDirectionBoth, CCPoint(-20, -30), CCPoint(-20, -30)},
        {"past the start", CCSize(300, 200), kCCScrollViewDirectionBoth, CCPoint(50, 60), CCPoint(0, 0)},
        {"past the end", CCSize(300, 200), kCCScrollViewDirectionBoth, CCPoint(-500, -500),
         CCPoint(-200, -100)},
        {"small content rests at the left and top", CCSize(50, 40), kCCScrollViewDirectionBoth,
         CCPoint(-10, -10), CCPoint(0, 60)},
        {"only the scroll direction is held", CCSize(300, 200), kCCScrollViewDirectionHorizontal,
         CCPoint(-500, 70), CCPoint(-200, 70)},
        {"vertical", CCSize(300, 200), kCCScrollViewDirectionVertical, CCPoint(-500, 70), CCPoint(-500, 0)},
    };
    for (const Case& c : cases) {
        CCScrollView* view = makeView(c.content);
        view->setDirection(c.direction);
        EXPECT_EQ(view->minContainerOffset(), CCPoint(100.f - c.content.width, 100.f - c.content.height))
            << c.name;
        EXPECT_EQ(view->maxContainerOffset(), CCPointZero) << c.name;
        // With bounce on, an offset set by code is taken as asked, even far past the limits. The
        // same request is repeated below with bounce off, since that is when it gets held.
        view->setContentOffset(c.asked);
        EXPECT_EQ(view->getContentOffset(), c.asked) << c.name << ": bounce on";
        view->setBounceable(false);
        view->setContentOffset(c.asked);
        EXPECT_EQ(view->getContentOffset(), c.heldWithoutBounce) << c.name << ": bounce off";
        EXPECT_EQ(view->getContainer()->getPosition(), view->getContentOffset()) << c.name;
        EXPECT_EQ(log.offsets.back(), c.heldWithoutBounce) << c.name << ": the delegate hears of it";
        // Takes this case's view off the scene so that the next case runs with its own view alone.
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AnAnimatedOffsetArrivesOverItsDurationAndANewOneReplacesIt) {
    CCScrollView* view = makeView();
    view->setContentOffset(CCPoint(-100.f, 0.f), true);
    EXPECT_EQ(view->getContentOffset(), CCPointZero) << "nothing moves before the next frame";
    // 0.04 s into the animation the content must be strictly between start and target, so neither
    // a jump nor a standstill passes.
    frames(2);
    const float x = view->getContentOffset().x;
    EXPECT_LT(x, 0.f);
    EXPECT_GT(x, -100.f);

    // A text box asks for a new offset every 0.1 s; the newest wins from where the content is.
    view->setContentOffsetInDuration(CCPoint(-50.f, -20.f), 0.1f);
    // 0.2 s is twice the new duration. If the first animation still ran beside the second, it
    // would go on pulling towards -100.
    frames(10);
    EXPECT_EQ(view->getContentOffset(), CCPoint(-50.f, -20.f));
    const size_t reports = log.offsets.size();
    frames(5);
    EXPECT_EQ(log.offsets.size(), reports) << "the animation has ended";
    EXPECT_GE(reports, 5u) << "each animated frame is reported";

    // Asking for the same target again does not restart the way there.
    view->setContentOffsetInDuration(CCPoint(-90.f, 0.f), 0.1f);
    // The repeats come every 0.04 s, before the 0.1 s are over. Were each to restart a steady
    // move, it would cover only 40% of what is left: 40 points would shrink to 24, 14.4, 8.64 and
    // 5.2 and the content would not arrive. Four rounds last 0.16 s, enough for one undisturbed
    // run.
    for (int i = 0; i < 4; ++i) {
        frames(2);
        view->setContentOffsetInDuration(CCPoint(-90.f, 0.f), 0.1f);
    }
    EXPECT_EQ(view->getContentOffset(), CCPoint(-90.f, 0.f));
    // Emptied so that a single report during the next ten frames is enough to fail the check.
    log.offsets.clear();
    view->setContentOffsetInDuration(CCPoint(-90.f, 0.f), 0.1f);
    frames(10);
    EXPECT_TRUE(log.offsets.empty()) << "content already there does not move";

    // An offset set at once also stops a running animation.
    view->setContentOffset(CCPoint(-200.f, 0.f), true);
    frames(1);
    // Comes while the animation to -200 is under way; left running, it would carry the content off
    // during the ten frames below.
    view->setContentOffset(CCPoint(-10.f, -10.f));
    frames(10);
    EXPECT_EQ(view->getContentOffset(), CCPoint(-10.f, -10.f));
}

TEST_F(ScrollViewTest, DraggingMovesTheContentAlongItsDirection) {
    struct Case {
        const char* name;
        CCScrollViewDirection direction;
        CCPoint moved;
    };
    const Case cases[] = {
        {"both", kCCScrollViewDirectionBoth, CCPoint(-30, -40)},
        {"horizontal", kCCScrollViewDirectionHorizontal, CCPoint(-30, 0)},
        {"vertical", kCCScrollViewDirectionVertical, CCPoint(0, -40)},
        {"none", kCCScrollViewDirectionNone, CCPoint(0, 0)},
    };
    for (const Case& c : cases) {
        CCScrollView* view = makeView();
        view->setDirection(c.direction);
        down(150, 150);
        EXPECT_TRUE(view->isDragging()) << c.name;
        // Two moves whose steps add up: 15 + 15 points left and 20 + 20 down. An axis outside the
        // view's direction must stay at 0.
        move(135, 130);
        move(120, 110);
        EXPECT_EQ(view->getContentOffset(), c.moved) << c.name;
        // With no direction the finger still drags, but the touch does not count as moved.
        EXPECT_EQ(view->isTouchMoved(), c.direction != kCCScrollViewDirectionNone) << c.name;
        cancel();
        EXPECT_FALSE(view->isDragging()) << c.name;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, BouncePullsPastTheLimitsAndEasesBack) {
    CCScrollView* view = makeView();
    down(150, 150);
    move(190, 150);
    EXPECT_EQ(view->getContentOffset(), CCPoint(40.f, 0.f)) << "pulled past the start";
    up(190, 150);
    // 0.4 s, time enough for the content to ease from 40 back to its limit at 0.
    frames(20);
    EXPECT_EQ(view->getContentOffset(), CCPointZero);

    view->setBounceable(false);
    view->setDirection(kCCScrollViewDirectionVertical);
    down(150, 150);
    move(150, 190);
    EXPECT_EQ(view->getContentOffset(), CCPointZero) << "held at the start";
    // Moves count from the finger's last point, not from where it went down. The finger goes from
    // 190 to 110, so the content moves by -80; the 40 points refused above are not saved up, or
    // the result would be -40.
    move(150, 110);
    EXPECT_EQ(view->getContentOffset(), CCPoint(0.f, -80.f));
    up(150, 110);
    // The lower limit is 100 - 200 = -100, only 20 points beyond the release, so the glide has to
    // be cut off there.
    frames(100);
    EXPECT_EQ(view->getContentOffset(), CCPoint(0.f, -100.f)) << "the glide stops at the end";
}

TEST_F(ScrollViewTest, AReleasedDragGlidesAndSlowsDown) {
    CCScrollView* view = makeView(CCSize(100.f, 2000.f));
    view->setDirection(kCCScrollViewDirectionVertical);
    // Starts at the lower limit, 100 - 2000, leaving 1900 points of travel so that the glide can
    // die out without meeting the other end.
    view->setContentOffset(CCPoint(0.f, -1900.f));
    down(150, 120);
    move(150, 130);
    move(150, 140);
    up(150, 140);
    const float released = view->getContentOffset().y;
    EXPECT_FLOAT_EQ(released, -1880.f);
    std::vector<float> steps;
    float last = released;
    for (int i = 0; i < 200; ++i) {
        step(0.02f);
        steps.push_back(view->getContentOffset().y - last);
        last = view->getContentOffset().y;
    }
    // Skips frames before the glide's first movement, so the test does not depend on which frame
    // it starts in. Without the check below, an index past the end would follow if nothing moved.
    size_t first = 0;
    while (first < steps.size() && steps[first] == 0.f) ++first;
    ASSERT_LT(first, steps.size());
    EXPECT_GT(steps[first], 9.f) << "the glide starts at the drag's last step";
    // No step may be larger than the one before it; once the content stands still it must
    // therefore stay still.
    for (size_t i = first + 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1]) << i;
    EXPECT_EQ(steps.back(), 0.f) << "the glide ends";
    EXPECT_GT(last, released + 50.f);

    // A new touch stops a glide at once.
    down(150, 120);
    move(150, 150);
    up(150, 150);
    step(0.02f);
    const float gliding = view->getContentOffset().y;
    // The finger only rests here, so any change in the offset during the next frame would come
    // from the old glide.
    down(150, 150);
    step(0.02f);
    EXPECT_EQ(view->getContentOffset().y, gliding);
    up(150, 150);
}

TEST_F(ScrollViewTest, ItClaimsTouchesInsideWithoutSwallowingThem) {
    // A handler at the controls' priority (1), asked after the view (0), still gets the touch.
    struct After : CCLayer {
        // Must be set before the first touch, because the handler dereferences it without a check.
        CCScrollView* view = nullptr;
        std::vector<bool> viewWasDragging;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            viewWasDragging.push_back(view->isDragging());
            return true;
        }
    };
    After* after = new After();
    after->init();
    after->autorelease();
    after->setTouchMode(kCCTouchesOneByOne);
    after->setTouchPriority(kCCControlTouchPriority);
    after->setTouchEnabled(true);
    // Added before the view, so it is the touch priority and not the order of adding that lets the
    // view answer first.
    scene->addChild(after);
    CCScrollView* view = makeView();
    after->view = view;

    down(150, 150);
    up(150, 150);
    down(50, 50);  // outside the view
    up(50, 50);
    // The first entry proves two things: the view had already claimed the touch, and it still let
    // it through. The second touch reached the layer without the view claiming it.
    EXPECT_EQ(after->viewWasDragging, (std::vector<bool>{true, false}));

    view->setVisible(false);
    down(150, 150);
    EXPECT_FALSE(view->isDragging()) << "a hidden view takes no touch";
    up(150, 150);
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainerWhichMayBeAnyNode) {
    CCScrollView* view = makeView();
    CCNode* child = CCNode::create();
    view->addChild(child, 3, 42);
    EXPECT_EQ(child->getParent(), view->getContainer());
    EXPECT_EQ(view->getContainer()->getChildByTag(42), child);

    // A text box scrolls its label itself.
    fwtest::FakeLabel* label = fwtest::FakeLabel::create("a long line of text");
    // The label itself becomes the container, so the content size is the label's: 19 bytes of text
    // at 10 points each, 190 x 20.
    CCScrollView* textView = CCScrollView::create(CCSize(80.f, 20.f), label);
    ASSERT_NE(textView, nullptr);
    EXPECT_EQ(textView->getContainer(), label);
    EXPECT_EQ(label->getParent(), textView);
    EXPECT_EQ(textView->getContentSize(), CCSize(190.f, 20.f));
    EXPECT_EQ(textView->getViewSize(), CCSize(80.f, 20.f));
    textView->setDirection(kCCScrollViewDirectionHorizontal);
    textView->setBounceable(false);
    textView->setContentOffset(CCPoint(-500.f, 0.f));
    // Held at view minus content, 80 - 190 = -110, and applied directly to the label's position.
    EXPECT_EQ(label->getPosition(), CCPoint(-110.f, 0.f));
}

TEST_F(ScrollViewTest, DrawingIsClippedToTheView) {
    CCScrollView* outer = makeView();
    CCSprite* inside = CCSprite::create();
    // Larger than the view on both sides, so it would spill out if it were not clipped.
    inside->setTextureRect(CCRect(0, 0, 400, 400));
    outer->addChild(inside);
    // A nested view, half outside the outer one, in a parent scaled by 2.
    CCNode* scaled = CCNode::create();
    // The scissor has to be in world points, so the inner view's place passes through two parents:
    // 100 + 50 + 2 * 10 = 170, with a side of 2 * 40 = 80. The outer view ends at 200, which
    // leaves 30 of those 80.
    scaled->setScale(2.f);
    scaled->setPosition(CCPoint(50.f, 50.f));
    outer->addChild(scaled);
    CCScrollView* inner = CCScrollView::create(CCSize(40.f, 40.f));
    inner->setPosition(CCPoint(10.f, 10.f));
    scaled->addChild(inner);
    CCSprite* deep = CCSprite::create();
    deep->setTextureRect(CCRect(0, 0, 10, 10));
    inner->addChild(deep);
    // Drawn after the view: not clipped.
    CCSprite* after = CCSprite::create();
    after->setTextureRect(CCRect(0, 0, 10, 10));
    scene->addChild(after, 1);

    step();
    const auto& commands = renderer.commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_TRUE(commands[0].state.scissorEnabled);
    EXPECT_EQ(commands[0].state.scissor, CCRect(100, 100, 100, 100));
    EXPECT_TRUE(commands[1].state.scissorEnabled);
    // The inner view covers (170, 170)..(250, 250) in the world; cut by the outer one.
    EXPECT_EQ(commands[1].state.scissor, CCRect(170, 170, 30, 30));
    // The scissor has to be switched off again after the views, or later siblings would be cut as
    // well.
    EXPECT_FALSE(commands[2].state.scissorEnabled);

    // Clipping goes off in both views, since either one alone would still set a scissor for its
    // own content.
    outer->setClippingToBounds(false);
    inner->setClippingToBounds(false);
    step();
    for (const auto& command : renderer.commands()) EXPECT_FALSE(command.state.scissorEnabled);
}

}  // namespace
