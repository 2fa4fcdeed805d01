/*
 * Implements a tree of nodes with cached transforms, timers and actions. Lifecycle calls and
 * visit() go down the tree through walkChildren; an add or removal asked for meanwhile becomes a
 * ChildEdit, which applyChildEdits replays. Adding only appends and marks the order dirty, and
 * visit() sorts before it draws. Geometry setters mark the transforms dirty and ask for a redraw,
 * which reaches the director only from a node that is running and shown. onEnter and onExit flip
 * m_bRunning, which also decides whether new timers and actions start paused.
 */
#include "framework/model/nodes/CCNode.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/model/actions/CCAction.h"
#include "framework/model/actions/CCActionManager.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCScheduler.h"
#include "framework/render/Renderer.h"

namespace fw {

namespace {

// Shared by all nodes and raised on each add or reorder, so of two siblings the one with the
// larger number came later.
unsigned int s_globalOrderOfArrival = 1;

// Neither the tree nor the renderer is thread-safe: other threads hand their results to a
// scheduled update, which changes the tree on the main thread.
void assertMainThread() {
    assert(CCDirector::sharedDirector()->isMainThread() && "scene graph changed off the main thread");
}

}  // namespace

// A child-list change asked for while the node walks its children; the node and the child are
// retained until it is applied.
struct CCNode::ChildEdit {
    enum class Kind { Add, Remove, RemoveAll };
    Kind kind;
    CCNode* child;  // null for RemoveAll
    // The z-order and tag matter only for Add; the removals pass 0.
    int zOrder;
    int tag;
    bool cleanup;
};

CCNode::CCNode() {
    CCDirector* director = CCDirector::sharedDirector();
    // The node holds its own reference to both managers, so they stay valid for its whole life;
    // the destructor gives them back.
    m_pScheduler = director->getScheduler();
    m_pScheduler->retain();
    m_pActionManager = director->getActionManager();
    m_pActionManager->retain();
}

CCNode::~CCNode() {
    if (m_pChildren) {
        // A child retained elsewhere outlives this node. Children do not retain their parent, so
        // the pointer is cleared before the list lets go, or it would dangle.
        for (CCObject* o : m_pChildren->data()) static_cast<CCNode*>(o)->m_pParent = nullptr;
        m_pChildren->release();
    }
    CC_SAFE_RELEASE(m_pUserObject);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
}

CCNode* CCNode::create() {
    return ccCreate<CCNode>();
}

bool CCNode::init() {
    return true;
}

// --- Children ---

void CCNode::addChild(CCNode* child) {
    // The null checks keep the argument list from reading through a null child; the three-argument
    // version then deals with it.
    addChild(child, child ? child->m_nZOrder : 0, child ? child->m_nTag : 0);
}

void CCNode::addChild(CCNode* child, int zOrder) {
    addChild(child, zOrder, child ? child->m_nTag : 0);
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    assertMainThread();
    assert(child && "addChild of nullptr");
    assert(child->m_pParent == nullptr && "child already has a parent");
    // Where asserts are compiled out, a null child or one that already has a parent is ignored.
    if (!child || child->m_pParent) return;
    if (isWalkingChildren()) {
        // Until the walk ends the child has no parent and getChildByTag does not find it.
        queueChildEdit(ChildEdit{ChildEdit::Kind::Add, child, zOrder, tag, false});
        return;
    }
    if (!m_pChildren) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(4);
    }
    // List, tag and parent are set before the child enters, so its onEnter can already rely on
    // them. Under a parent that is off stage it enters later, with the parent's own onEnter.
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    setNeedsRedraw();
}

void CCNode::insertChild(CCNode* child, int zOrder) {
    // The child goes to the end of the list whatever its z-order; the flag leaves the ordering to
    // sortAllChildren, so many adds cost one sort at the next visit.
    m_bReorderChildDirty = true;
    child->m_nZOrder = zOrder;
    child->m_uOrderOfArrival = s_globalOrderOfArrival++;
    m_pChildren->addObject(child);
}

CCNode* CCNode::getChildByTag(int tag) {
    assert(tag != kCCNodeTagInvalid && "invalid tag");
    if (!m_pChildren) return nullptr;
    for (CCObject* o : m_pChildren->data()) {
        auto* node = static_cast<CCNode*>(o);
        // The first match in the current list order wins, so with duplicate tags the answer can
        // change after a sort.
        if (node->m_nTag == tag) return node;
    }
    return nullptr;
}

CCArray* CCNode::getChildren() {
    return m_pChildren;
}

unsigned int CCNode::getChildrenCount() const {
    return m_pChildren ? m_pChildren->count() : 0;
}

void CCNode::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode* child) {
    removeChild(child, true);
}

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (!m_pChildren || !child) return;
    if (isWalkingChildren()) {
        queueChildEdit(ChildEdit{ChildEdit::Kind::Remove, child, 0, 0, cleanup});
        return;
    }
    // A node that is not in this list is left alone, so none of its exit callbacks run.
    if (m_pChildren->containsObject(child)) detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag) {
    removeChildByTag(tag, true);
}

void CCNode::removeChildByTag(int tag, bool cleanup) {
    // The tag is looked up now, even during a walk; a queued removal holds the child found here,
    // not the tag.
    if (CCNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void CCNode::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    if (isWalkingChildren()) {
        queueChildEdit(ChildEdit{ChildEdit::Kind::RemoveAll, nullptr, 0, 0, cleanup});
        return;
    }
    // The children leave one by one; what their exit callbacks do to this list waits until all
    // have left, so a child added meanwhile stays.
    m_childEdits.walk(
        [&] {
            // This walk is nested in the outer one, so its end applies no edits. On its own, it
            // would replay an add made in a child's onExit before removeAllObjects, and the new
            // child would be thrown out with the rest.
            walkChildren([this, cleanup](CCNode* child) {
                if (m_bRunning) {
                    child->onExitTransitionDidStart();
                    child->onExit();
                }
                if (cleanup) child->cleanup();
                child->setParent(nullptr);
            });
            // The list lets go only after every child has exited; a child held by nothing else is
            // destroyed here.
            m_pChildren->removeAllObjects();
            setNeedsRedraw();
        },
        [this] { applyChildEdits(); });
}

void CCNode::detachChild(CCNode* child, bool cleanup) {
    assertMainThread();
    // Keep the child alive through its exit callbacks, which may look at it after its release.
    child->retain();
    // The exit callbacks run while the child still has its parent and its place in the list, so
    // they can reach both.
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, actions and timers stay with the node, paused by onExit, and go on when it
    // enters again.
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
    m_pChildren->removeObject(child);
    child->release();
    setNeedsRedraw();
}

template <typename Fn>
void CCNode::walkChildren(Fn fn) {
    if (!m_pChildren) return;
    // The list cannot change under the walk: edits are queued until it ends.
    m_childEdits.walk(
        [&] {
            const std::vector<CCObject*>& children = m_pChildren->data();
            for (size_t i = 0; i < children.size(); ++i) fn(static_cast<CCNode*>(children[i]));
        },
        [this] { applyChildEdits(); });
}

void CCNode::queueChildEdit(const ChildEdit& edit) {
    // The caller may drop its last reference to either node before the walk ends. Each edit takes
    // its own pair of references, matched one for one in applyChildEdits.
    retain();
    if (edit.child) edit.child->retain();
    m_childEdits.defer(edit);
}

void CCNode::applyChildEdits() {
    // The replay loops over a local list, so callbacks that queue further edits cannot disturb it.
    const std::vector<ChildEdit> edits = m_childEdits.take();
    for (const ChildEdit& e : edits) {
        switch (e.kind) {
            case ChildEdit::Kind::Add:
                // The child may have found a parent since the request: if X is queued with z-order
                // 1 and again with 5, the first add wins and X stays at 1. The qualified call
                // skips subclass overrides, which would otherwise run a second time for a request
                // that came through them.
                if (!e.child->m_pParent) CCNode::addChild(e.child, e.zOrder, e.tag);
                break;
            case ChildEdit::Kind::Remove:
                // If the child has already left, the containsObject check makes this do nothing.
                CCNode::removeChild(e.child, e.cleanup);
                break;
            case ChildEdit::Kind::RemoveAll:
                CCNode::removeAllChildrenWithCleanup(e.cleanup);
                break;
        }
    }
    // References are dropped only after all edits are applied, because the last release() may
    // destroy this node; the loop itself reads only the local list.
    for (const ChildEdit& e : edits) {
        if (e.child) e.child->release();
        release();
    }
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    assertMainThread();
    assert(child && child->m_pParent == this);
    // This needs no queueing during a walk: only the child's fields and the flag change, and the
    // list keeps its order until the next sort.
    m_bReorderChildDirty = true;
    setNeedsRedraw();
    // With A (arrival 5) and B (arrival 6) both at z-order 0, reordering A to 0 again gives it a
    // newer number, so the order becomes B, A.
    child->m_uOrderOfArrival = s_globalOrderOfArrival++;
    child->m_nZOrder = zOrder;
}

void CCNode::sortAllChildren() {
    // A walk's list stays put; the order is mended at the next visit.
    if (!m_bReorderChildDirty || !m_pChildren || isWalkingChildren()) return;
    std::vector<CCObject*>& data = m_pChildren->data();
    // Sorts by z-order, then arrival: (0, 7), (-1, 9), (0, 3) becomes (-1, 9), (0, 3), (0, 7).
    // Only raw pointers move, so retain counts are untouched.
    std::stable_sort(data.begin(), data.end(), [](CCObject* a, CCObject* b) {
        auto* na = static_cast<CCNode*>(a);
        auto* nb = static_cast<CCNode*>(b);
        if (na->m_nZOrder != nb->m_nZOrder) return na->m_nZOrder < nb->m_nZOrder;
        return na->m_uOrderOfArrival < nb->m_uOrderOfArrival;
    });
    m_bReorderChildDirty = false;
}

// --- Identity ---

void CCNode::setUserObject(CCObject* object) {
    // Retaining first matters when the same object is set again: releasing first could destroy it.
    CC_SAFE_RETAIN(object);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = object;
}

// --- Geometry ---

void CCNode::setVisible(bool visible) {
    if (visible == m_bVisible) return;
    // setNeedsRedraw() would not do here: a node just hidden no longer counts as shown, so the
    // frame that erases it would never be asked for. The check therefore starts at the parent.
    m_bVisible = visible;
    // Showing or hiding changes the picture whenever the parents show.
    if (m_bRunning && (!m_pParent || m_pParent->showsOnStage()))
        CCDirector::sharedDirector()->setNeedsRedraw();
}

void CCNode::setZOrder(int zOrder) {
    // Under a parent even an unchanged z-order moves the node last among its equals. Without one
    // the number is just stored, and the one-argument addChild picks it up.
    if (m_pParent)
        m_pParent->reorderChild(this, zOrder);
    else
        m_nZOrder = zOrder;
}

void CCNode::setPosition(const CCPoint& position) {
    // Bound controls set the same values again and again; only a change needs a frame.
    if (position.x == m_obPosition.x && position.y == m_obPosition.y) return;
    m_obPosition = position;
    setDirtyTransform();
}

void CCNode::getPosition(float* x, float* y) const {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setScale(float scale) {
    if (scale == m_fScaleX && scale == m_fScaleY) return;
    m_fScaleX = m_fScaleY = scale;
    setDirtyTransform();
}

void CCNode::setScaleX(float scaleX) {
    if (scaleX == m_fScaleX) return;
    m_fScaleX = scaleX;
    setDirtyTransform();
}

void CCNode::setScaleY(float scaleY) {
    if (scaleY == m_fScaleY) return;
    m_fScaleY = scaleY;
    setDirtyTransform();
}

void CCNode::setRotation(float degrees) {
    if (degrees == m_fRotation) return;
    m_fRotation = degrees;
    setDirtyTransform();
}

void CCNode::setAnchorPoint(const CCPoint& anchor) {
    if (anchor.x == m_obAnchorPoint.x && anchor.y == m_obAnchorPoint.y) return;
    m_obAnchorPoint = anchor;
    // The anchor in points depends on both fraction and size, so this setter and setContentSize
    // both recompute it: 200 x 100 with (0.5, 0.5) gives (100, 50).
    m_obAnchorPointInPoints = CCPoint(m_obContentSize.width * anchor.x, m_obContentSize.height * anchor.y);
    setDirtyTransform();
}

void CCNode::setContentSize(const CCSize& size) {
    if (size.width == m_obContentSize.width && size.height == m_obContentSize.height) return;
    m_obContentSize = size;
    m_obAnchorPointInPoints = CCPoint(size.width * m_obAnchorPoint.x, size.height * m_obAnchorPoint.y);
    setDirtyTransform();
}

void CCNode::ignoreAnchorPointForPosition(bool ignore) {
    m_bIgnoreAnchorPointForPosition = ignore;
    setDirtyTransform();
}

CCRect CCNode::boundingBox() {
    // Covers this node's own content size only; children that reach beyond it do not count.
    CCRect rect(0.f, 0.f, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

// --- Transforms ---

CCAffineTransform CCNode::nodeToParentTransform() {
    if (m_bTransformDirty) {
        // parent <- translate(position) * rotate * scale * translate(-anchor); with the anchor
        // ignored, the position places the origin instead of the anchor.
        float x = m_obPosition.x;
        float y = m_obPosition.y;
        // At position (10, 20) with anchor (100, 50) in points, the anchor goes to (110, 70);
        // unscaled and unrotated, the origin then lands on (10, 20).
        if (m_bIgnoreAnchorPointForPosition) {
            x += m_obAnchorPointInPoints.x;
            y += m_obAnchorPointInPoints.y;
        }
        // Rotation is clockwise in degrees.
        float radians = -CC_DEGREES_TO_RADIANS(m_fRotation);
        float c = 1.f, s = 0.f;
        // An unrotated node skips the trigonometry and keeps an exact 1 and 0. At 90 degrees c is
        // about 0 and s is -1, so (1, 0) turns to (0, -1), clockwise with y pointing up.
        if (m_fRotation != 0.f) {
            c = std::cos(radians);
            s = std::sin(radians);
        }
        CCAffineTransform t;
        t.a = c * m_fScaleX;
        t.b = s * m_fScaleX;
        t.c = -s * m_fScaleY;
        t.d = c * m_fScaleY;
        const float ax = m_obAnchorPointInPoints.x, ay = m_obAnchorPointInPoints.y;
        // The translation makes the anchor land on (x, y). With scale 2, anchor (100, 50) and
        // position (300, 200) it is (100, 100), and the anchor maps to 2 * 100 + 100 = 300 and 2 *
        // 50 + 100 = 200.
        t.tx = x - (t.a * ax + t.c * ay);
        t.ty = y - (t.b * ax + t.d * ay);
        m_sTransform = t;
        m_bTransformDirty = false;
    }
    return m_sTransform;
}

CCAffineTransform CCNode::parentToNodeTransform() {
    // The inverse has its own flag, so it is computed only when asked for; setDirtyTransform sets
    // both flags, which keeps the two in step.
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    // The world transform is built anew on each call. A moved parent does not mark its descendants
    // dirty, so a cached result here could go stale unnoticed.
    for (CCNode* p = m_pParent; p != nullptr; p = p->getParent())
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform() {
    return CCAffineTransformInvert(nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    // With the anchor at (100, 50) in points, node-space (120, 50) becomes (20, 0).
    return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

// --- Lifecycle ---

void CCNode::onEnter() {
    // The flag is set before the children enter, so an action or timer that a child's onEnter
    // starts on this node is not added paused.
    m_bRunning = true;
    resumeSchedulerAndActions();
    walkChildren([](CCNode* child) { child->onEnter(); });
}

void CCNode::onEnterTransitionDidFinish() {
    walkChildren([](CCNode* child) { child->onEnterTransitionDidFinish(); });
}

void CCNode::onExitTransitionDidStart() {
    walkChildren([](CCNode* child) { child->onExitTransitionDidStart(); });
}

void CCNode::onExit() {
    pauseSchedulerAndActions();
    // Cleared before the children exit: a child added to this node from one of their callbacks is
    // replayed after the walk, finds the node off stage and does not enter.
    m_bRunning = false;
    walkChildren([](CCNode* child) { child->onExit(); });
}

void CCNode::cleanup() {
    // Unlike the pause in onExit, this drops actions and timers for good; a node used again must
    // start them anew.
    stopAllActions();
    unscheduleAllSelectors();
    walkChildren([](CCNode* child) { child->cleanup(); });
}

// --- Drawing ---

void CCNode::draw() {}

void CCNode::visit() {
    // Hiding a node skips its whole subtree, whatever the children's own flags say.
    if (!m_bVisible) return;
    Renderer* renderer = Renderer::current();
    renderer->pushTransform();
    // The renderer still holds the parent's world transform here, set just before the parent
    // called this visit().
    const CCAffineTransform world = CCAffineTransformConcat(nodeToParentTransform(), renderer->transform());

    // This must come before the walk, since sortAllChildren does nothing during one.
    sortAllChildren();
    bool drawn = false;
    walkChildren([&](CCNode* child) {
        // Relies on the sorted list: with children at -1, 0 and 2, the first is visited, then this
        // node draws itself, then the other two follow.
        if (!drawn && child->m_nZOrder >= 0) {
            renderer->setTransform(world);
            draw();
            drawn = true;
        }
        // Set again for each child, so a transform left behind by draw() or an earlier sibling
        // does not carry over.
        renderer->setTransform(world);
        child->visit();
    });
    // Reached with no children, or with negative z-orders only; the node then draws last.
    if (!drawn) {
        renderer->setTransform(world);
        draw();
    }
    renderer->popTransform();
}

void CCNode::setNeedsRedraw() {
    // A hidden node (or one under a hidden parent) changes no pixel: a busy indicator turning in a
    // hidden box must not keep the application drawing. Showing it again draws its latest state.
    if (m_bRunning && showsOnStage()) CCDirector::sharedDirector()->setNeedsRedraw();
}

bool CCNode::showsOnStage() const {
    for (const CCNode* n = this; n; n = n->m_pParent)
        if (!n->m_bVisible) return false;
    return true;
}

// --- Actions ---

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager == m_pActionManager) return;
    // The actions must be stopped through the old manager while the node still points to it; they
    // are not carried over to the new one.
    stopAllActions();
    CC_SAFE_RETAIN(actionManager);
    CC_SAFE_RELEASE(m_pActionManager);
    m_pActionManager = actionManager;
}

CCAction* CCNode::runAction(CCAction* action) {
    assert(action && "runAction of nullptr");
    // Off stage the action is added paused, and onEnter resumes it.
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() {
    m_pActionManager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action) {
    m_pActionManager->removeAction(action);
}

void CCNode::stopActionByTag(int tag) {
    m_pActionManager->removeActionByTag(unsigned(tag), this);
}

CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager->getActionByTag(unsigned(tag), this);
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager->numberOfRunningActionsInTarget(this);
}

// --- Timers ---

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler == m_pScheduler) return;
    // Timers are dropped from the old scheduler, not moved, so the caller must schedule them
    // again.
    unscheduleAllSelectors();
    CC_SAFE_RETAIN(scheduler);
    CC_SAFE_RELEASE(m_pScheduler);
    m_pScheduler = scheduler;
}

bool CCNode::isScheduled(SEL_SCHEDULE selector) {
    return m_pScheduler->isScheduledForTarget(selector, this);
}

void CCNode::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void CCNode::scheduleUpdateWithPriority(int priority) {
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate() {
    m_pScheduler->unscheduleUpdateForTarget(this);
}

void CCNode::schedule(SEL_SCHEDULE selector) {
    schedule(selector, 0.f, kCCRepeatForever, 0.f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kCCRepeatForever, 0.f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    // As with actions, a timer set up off stage waits paused until onEnter.
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::unschedule(SEL_SCHEDULE selector) {
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() {
    m_pScheduler->unscheduleAllForTarget(this);
}

void CCNode::resumeSchedulerAndActions() {
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    // Affects this node alone: children go on until their own onExit. A pause made by hand lasts
    // until resumeSchedulerAndActions is called, directly or by the next onEnter.
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
}

}  // namespace fw
