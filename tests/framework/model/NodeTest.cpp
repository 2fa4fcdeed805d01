// Nodes: transforms and coordinate conversion, child order, the visit order, lifecycle, cascading.
#include <string>
#include <vector>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

class NodeTest : public fwtest::FrameworkTest {
protected:
    // Outlives the scene, whose nodes log their exit when the fixture tears the director down.
    std::vector<std::string> log;
};

// A node that logs its draw() into a shared list.
class LoggingNode : public CCNode {
public:
    // The node comes back autoreleased, so the caller needs no release and a parent's reference is
    // what keeps it. It stores only a pointer to the list, which must therefore outlive the node's
    // last draw, enter or exit.
    static LoggingNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* node = new LoggingNode();
        node->log_ = log;
        node->name_ = name;
        node->autorelease();
        return node;
    }
    void draw() override { log_->push_back(name_); }
    void onEnter() override {
        // Logged before the base call, because that call goes on to the children. The list
        // therefore shows a parent ahead of its children, both here and in onExit().
        log_->push_back("enter " + name_);
        CCNode::onEnter();
    }
    void onExit() override {
        log_->push_back("exit " + name_);
        CCNode::onExit();
    }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

// The tolerance absorbs the small float errors that the sine and cosine of a rotation leave
// behind.
void expectPoint(const CCPoint& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
}

TEST_F(NodeTest, ConvertsBetweenWorldAndNodeSpaceWithAnchorScaleAndRotation) {
    CCNode* parent = CCNode::create();
    parent->setPosition(100.f, 50.f);
    CCNode* child = CCNode::create();
    child->setContentSize(CCSize(40.f, 20.f));
    child->setAnchorPoint(CCPoint(0.5f, 0.5f));
    child->setPosition(10.f, 10.f);
    child->setScale(2.f);
    child->setRotation(180.f);
    parent->addChild(child);

    // The anchor (20, 10) sits at the position (110, 60 in the world); 180 degrees turns the
    // doubled offsets around it.
    expectPoint(child->convertToWorldSpace(CCPoint(20.f, 10.f)), 110.f, 60.f);
    // The origin lies (-20, -10) from the anchor. Doubled that is (-40, -20), turned by 180
    // degrees (40, 20), and added to the anchor's world point (110, 60) it gives (150, 80).
    expectPoint(child->convertToWorldSpace(CCPoint(0.f, 0.f)), 150.f, 80.f);
    expectPoint(child->convertToWorldSpace(CCPoint(40.f, 20.f)), 70.f, 40.f);
    expectPoint(child->convertToNodeSpace(CCPoint(150.f, 80.f)), 0.f, 0.f);
    // The AR variants measure from the anchor instead of the lower left corner, so the anchor's
    // world point becomes (0, 0) here and maps back in the next check.
    expectPoint(child->convertToNodeSpaceAR(CCPoint(110.f, 60.f)), 0.f, 0.f);
    expectPoint(child->convertToWorldSpaceAR(CCPoint(0.f, 0.f)), 110.f, 60.f);

    CCRect box = child->boundingBox();
    // The box is in the parent's space, not the world: the doubled size of 80 by 40 is centred on
    // the position (10, 10), so it starts at (10 - 40, 10 - 20). A half turn leaves the extents as
    // they are.
    EXPECT_NEAR(box.origin.x, -30.f, 1e-3f);
    EXPECT_NEAR(box.origin.y, -10.f, 1e-3f);
    EXPECT_NEAR(box.size.width, 80.f, 1e-3f);
    EXPECT_NEAR(box.size.height, 40.f, 1e-3f);
}

TEST_F(NodeTest, RotationIsClockwiseInDegrees) {
    CCNode* node = CCNode::create();
    node->setRotation(90.f);
    // With y pointing up, a clockwise quarter turn takes the x axis to the negative y axis. The
    // node has no size, so its anchor adds no offset.
    expectPoint(node->convertToWorldSpace(CCPoint(1.f, 0.f)), 0.f, -1.f);
}

TEST_F(NodeTest, IgnoringTheAnchorForPositionPlacesTheOrigin) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(100.f, 50.f));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setPosition(10.f, 20.f);
    // The anchor is half the size, (50, 25), in from the origin, and it is the anchor that sits at
    // (10, 20): 10 - 50 = -40 and 20 - 25 = -5.
    expectPoint(node->convertToWorldSpace(CCPointZero), -40.f, -5.f);
    node->ignoreAnchorPointForPosition(true);
    expectPoint(node->convertToWorldSpace(CCPointZero), 10.f, 20.f);
    // Scaling still turns about the anchor.
    node->setScale(2.f);
    // The origin was at (10, 20), which puts the anchor at (60, 45). Doubling the offset (-50,
    // -25) around that point moves the origin to (60 - 100, 45 - 50).
    expectPoint(node->convertToWorldSpace(CCPointZero), -40.f, -5.f);

    CCLayer* layer = CCLayer::create();
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    expectPoint(layer->convertToWorldSpace(CCPointZero), 0.f, 0.f);
}

TEST_F(NodeTest, TouchConvertsFromViewCoordinatesIntoNodeSpace) {
    CCNode* node = CCNode::create();
    node->setPosition(100.f, 100.f);
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(1, 110.f, 768.f - 130.f);  // view coordinates: y down from the top
    expectPoint(touch->getLocation(), 110.f, 130.f);
    // The view is 768 high, so a view y of 768 - 130 is 130 counted from the bottom. Taking off
    // the node's position (100, 100) leaves (10, 30).
    expectPoint(node->convertTouchToNodeSpace(touch), 10.f, 30.f);
    // Setting the info again moves the same touch: the old point becomes the previous one that
    // getDelta() subtracts, while the start point stays where the first call put it.
    touch->setTouchInfo(1, 120.f, 768.f - 140.f);
    expectPoint(touch->getDelta(), 10.f, 10.f);
    expectPoint(touch->getStartLocation(), 110.f, 130.f);
    touch->release();
}

TEST_F(NodeTest, ChildrenKeepInsertionOrderAmongEqualZAndReorderGoesLast) {
    CCScene* scene = runScene();
    scene->addChild(LoggingNode::create(&log, "a"), 1);
    scene->addChild(LoggingNode::create(&log, "b"), 0);
    CCNode* c = LoggingNode::create(&log, "c");
    scene->addChild(c, 1);
    scene->addChild(LoggingNode::create(&log, "d"), 0);
    // Adding nodes to a running scene logs their "enter" lines. Clearing leaves only what the step
    // draws.
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "a", "c"}));

    scene->reorderChild(c, 0);
    log.clear();
    step();
    // Moving to z 0 puts "c" behind "b" and "d", which were already there, although it was added
    // to the scene before "d".
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "c", "a"}));
}

TEST_F(NodeTest, VisitDrawsNegativeZBeforeTheNodeAndTheRestAfter) {
    CCScene* scene = runScene();
    CCNode* parent = LoggingNode::create(&log, "parent");
    parent->addChild(LoggingNode::create(&log, "above"), 0);
    parent->addChild(LoggingNode::create(&log, "below"), -1);
    CCNode* hidden = LoggingNode::create(&log, "hidden");
    hidden->setVisible(false);
    // With z -2 this child would be drawn first of all if it were visible, so its absence from the
    // list comes from the hiding alone.
    parent->addChild(hidden, -2);
    scene->addChild(parent);
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"below", "parent", "above"}));
}

// A node whose draw() rearranges its own children, as graphs do with their handle sprites.
class RearrangingNode : public CCNode {
public:
    std::vector<std::string>* log = nullptr;
    void draw() override {
        log->push_back("parent");
        CCArray* children = getChildren();
        // The children were added in rising z, so index 0 is "one", index 1 is "two" and the last
        // is "three", whether or not the array has been sorted.
        auto* first = static_cast<CCNode*>(children->objectAtIndex(0));
        auto* second = static_cast<CCNode*>(children->objectAtIndex(1));
        reorderChild(first, 5);
        second->setVisible(false);
        second->setScale(3.f);
        removeChild(static_cast<CCNode*>(children->lastObject()));
    }
};

TEST_F(NodeTest, ChildEditsMadeWhileDrawingTakeEffectWhenTheWalkEnds) {
    // The same edits for children drawn after their parent and for children drawn before it: the
    // walk sees the list as it began, and the removed child leaves once the walk is over.
    for (int z : {1, -10}) {
        log.clear();
        CCScene* scene = runScene();
        auto* parent = new RearrangingNode();
        parent->autorelease();
        parent->log = &log;
        parent->addChild(LoggingNode::create(&log, "one"), z);
        parent->addChild(LoggingNode::create(&log, "two"), z + 1);
        parent->addChild(LoggingNode::create(&log, "three"), z + 2);
        scene->addChild(parent);
        // Drops the lines logged while the scenes changed and the new nodes entered.
        log.clear();
        step();
        // Drawn after the parent, "two" was hidden at once; "three" is drawn this time all the
        // same and leaves after the walk.
        const std::vector<std::string> after = {"parent", "one", "three", "exit three"};
        // Here all three were drawn before the parent hid "two", so the hiding comes too late for
        // this frame. The exit still comes last, after the parent's own draw.
        const std::vector<std::string> before = {"one", "two", "three", "parent", "exit three"};
        EXPECT_EQ(log, z > 0 ? after : before) << "z " << z;
        // "one" and "two" remain: hiding a child does not remove it, and "three" has left by the
        // time step() returns.
        EXPECT_EQ(parent->getChildrenCount(), 2u) << "z " << z;
    }
}

// A child that, as it leaves, puts a replacement in its place.
class Replacing : public CCNode {
public:
    CCNode* replacement = nullptr;
    void onExit() override {
        CCNode::onExit();
        // This works only while the parent is still set, so a removal has to call onExit() before
        // it clears the child's parent.
        if (replacement) getParent()->addChild(replacement);
    }
};

TEST_F(NodeTest, AChildAddedByAnExitCallbackDuringRemoveAllChildrenStays) {
    CCScene* scene = runScene();
    auto* leaving = new Replacing();
    leaving->autorelease();
    leaving->replacement = LoggingNode::create(&log, "replacement");
    scene->addChild(leaving);
    // A second child gives removeAllChildren() more to remove after the callback has added to the
    // list it is working on.
    scene->addChild(CCNode::create());
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren()->objectAtIndex(0), leaving->replacement);
    EXPECT_EQ(leaving->replacement->getParent(), scene);
    EXPECT_EQ(leaving->getParent(), nullptr);
    // The replacement enters at once because the scene is running. An "exit replacement" line here
    // would mean that the removal had swept it up too.
    EXPECT_EQ(log, (std::vector<std::string>{"enter replacement"}));
}

TEST_F(NodeTest, LifecycleEntersParentsBeforeChildrenAndExitsOnRemoval) {
    CCScene* scene = runScene();
    CCNode* parent = LoggingNode::create(&log, "parent");
    parent->addChild(LoggingNode::create(&log, "child"));
    EXPECT_TRUE(log.empty()) << "nothing enters before the parent is on stage";
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    parent->removeFromParentAndCleanup(true);
    EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter child", "exit parent", "exit child"}));
    // The pointer is still good after the removal, since no step has drained the autorelease pool
    // that create() put the node in.
    EXPECT_FALSE(parent->isRunning());
}

TEST_F(NodeTest, ChildrenAreFoundAndRemovedByTag) {
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    parent->addChild(child, 0, 42);
    // The tag is the third argument of addChild(), separate from the z order of 0 before it.
    EXPECT_EQ(parent->getChildByTag(42), child);
    EXPECT_EQ(child->getParent(), parent);
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, CascadingOpacityReachesGrandchildren) {
    CCNodeRGBA* parent = CCNodeRGBA::create();
    CCNodeRGBA* child = CCNodeRGBA::create();
    CCSprite* grandchild = CCSprite::create();
    parent->setCascadeOpacityEnabled(true);
    child->setCascadeOpacityEnabled(true);
    parent->addChild(child);
    child->addChild(grandchild);

    parent->setOpacity(128);
    // The displayed opacity is the node's own times its parent's displayed one over 255, so 255 *
    // 128 / 255 gives 128. It passes through the child to the grandchild because both levels
    // cascade.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getOpacity(), 255) << "the real opacity stays";

    child->setOpacity(128);
    // The child now displays 128 * 128 / 255, about 64, and the grandchild, with its own 255,
    // takes that over.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    // A child added later takes the cascading parent's opacity.
    CCSprite* late = CCSprite::create();
    child->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 64);

    // Without cascading the children keep their own.
    child->setCascadeOpacityEnabled(false);
    child->setOpacity(255);
    // The child still takes part in its own parent's cascade, so its 255 is shown as 128. The
    // grandchild is no longer told and keeps the 64 it was last given.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
}

TEST_F(NodeTest, CascadingColourAndOpacityWorkOnColourLayers) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 255, 255, 255), 10.f, 10.f);
    layer->setCascadeOpacityEnabled(true);
    layer->setCascadeColorEnabled(true);
    CCLabelBMFont* label = CCLabelBMFont::create();
    layer->addChild(label);
    layer->setOpacity(70);
    layer->setColor(ccc3(255, 0, 0));
    EXPECT_EQ(label->getDisplayedOpacity(), 70);
    EXPECT_EQ(label->getDisplayedColor(), ccc3(255, 0, 0));
}

}  // namespace
