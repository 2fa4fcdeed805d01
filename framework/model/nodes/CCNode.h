// CCNode: the element of the scene graph.
//
// A node has a transform relative to its parent (position, anchor, scale, rotation), a content
// size, children kept in a stable z-order, and a lifecycle: onEnter when it joins a running scene,
// onExit when it leaves it, cleanup when its actions and timers must go. Parents retain their
// children. Transforms are computed on the CPU; draw() emits through the Renderer. Every change to
// what a node shows while it is on stage (transform, visibility, children, and whatever subclasses
// draw) calls setNeedsRedraw(), so the director draws a frame only when the picture changed.
// Adding or removing children of a node while it walks them (visit, enter, exit, cleanup) takes
// effect when that walk ends. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "framework/model/base/CCAffineTransform.h"
#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccDeferredEdits.h"

namespace fw {

class CCAction;
class CCActionManager;
class CCArray;
class CCScheduler;
class CCTouch;

/// Tag of a node or action that has none.
constexpr int kCCNodeTagInvalid = -1;
constexpr int kCCActionTagInvalid = -1;
/// Repeat count of a timer that runs until unscheduled.
constexpr unsigned int kCCRepeatForever = 0xfffffffe;

class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;
    static CCNode* create();
    virtual bool init();

    // --- Children ---
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    /// Adds a child with a z-order and a tag; among equal z-orders, children keep the order they
    /// were added (or last reordered) in. A child that joins a running node enters at once.
    /// During a walk of this node's children the add waits for the walk's end.
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual CCNode* getChildByTag(int tag);
    /// The children in drawing order (sorted before each visit); null-safe to iterate when empty.
    virtual CCArray* getChildren();
    virtual unsigned int getChildrenCount() const;
    virtual void setParent(CCNode* parent) { m_pParent = parent; }
    virtual CCNode* getParent() { return m_pParent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    /// During a walk of this node's children the removal waits for the walk's end.
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /// Moves a child to a new z-order; it goes last among the children of that z-order.
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();

    // --- Identity ---
    virtual void setTag(int tag) { m_nTag = tag; }
    virtual int getTag() const { return m_nTag; }
    /// An object the node retains for its owner.
    virtual void setUserObject(CCObject* object);

    // --- Geometry ---
    /// Sets the z-order; a child of a parent is reordered (use reorderChild for the same effect).
    virtual void setZOrder(int zOrder);
    virtual int getZOrder() const { return m_nZOrder; }
    virtual void setPosition(const CCPoint& position);
    virtual void setPosition(float x, float y) { setPosition(CCPoint(x, y)); }
    virtual const CCPoint& getPosition() { return m_obPosition; }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }
    virtual float getPositionX() const { return m_obPosition.x; }
    virtual void setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }
    virtual float getPositionY() const { return m_obPosition.y; }
    virtual void setScale(float scale);
    /// The x scale; meaningful as "the scale" when x and y scale agree.
    virtual float getScale() const { return m_fScaleX; }
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return m_fScaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return m_fScaleY; }
    /// Rotation in degrees, clockwise.
    virtual void setRotation(float degrees);
    /// The anchor as a fraction of the content size: the point that sits at the position and that
    /// scale and rotation turn about.
    virtual void setAnchorPoint(const CCPoint& anchor);
    virtual const CCPoint& getAnchorPoint() { return m_obAnchorPoint; }
    virtual void setContentSize(const CCSize& size);
    virtual const CCSize& getContentSize() const { return m_obContentSize; }
    /// When set, the position places the node's origin rather than its anchor (layers, scenes).
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return m_bVisible; }
    /// The content rectangle in the parent's coordinates.
    CCRect boundingBox();

    // --- Transforms and coordinate conversion ---
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    /// Relative to the anchor point rather than the origin.
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);

    // --- Lifecycle ---
    /// The node joined a running scene: resumes its timers and actions, then enters the children.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    /// The node leaves the running scene: pauses its timers and actions, then exits the children.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    /// Stops the node's actions and timers, and those of its children.
    virtual void cleanup();
    bool isRunning() const { return m_bRunning; }

    // --- Drawing ---
    /// Draws the node's own content in node space through the Renderer; nothing by default.
    virtual void draw();
    /// Draws the subtree: children with negative z-order, then the node, then the rest.
    virtual void visit();
    /// What this node draws changed: the director draws the next frame. Setters call it; a draw()
    /// override that reads data of its own calls it whenever that data changes. Does nothing while
    /// the node is off stage (joining the stage redraws anyway) or hidden, itself or by a parent
    /// (showing it redraws anyway).
    void setNeedsRedraw();
    /// Whether it and every parent are visible.
    bool showsOnStage() const;

    // --- Actions ---
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    /// Runs an action on this node; returns it.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    // --- Timers ---
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    bool isScheduled(SEL_SCHEDULE selector);
    /// update(float) every frame, priority 0.
    void scheduleUpdate();
    /// update(float) every frame; lower priorities run first.
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    /// Calls selector every interval seconds (every frame when 0). A selector already scheduled
    /// keeps its elapsed time and takes the new interval.
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

protected:
    /// Inserts into the child list by z-order, after any children of equal z-order.
    void insertChild(CCNode* child, int zOrder);
    void detachChild(CCNode* child, bool cleanup);
    void setDirtyTransform() {
        m_bTransformDirty = m_bInverseDirty = true;
        setNeedsRedraw();
    }

    CCPoint m_obPosition;
    float m_fScaleX = 1.f;
    float m_fScaleY = 1.f;
    float m_fRotation = 0.f;
    CCPoint m_obAnchorPoint;
    CCPoint m_obAnchorPointInPoints;
    CCSize m_obContentSize;
    bool m_bIgnoreAnchorPointForPosition = false;
    bool m_bVisible = true;
    bool m_bRunning = false;
    int m_nZOrder = 0;
    int m_nTag = kCCNodeTagInvalid;
    CCObject* m_pUserObject = nullptr;

    CCNode* m_pParent = nullptr;
    CCArray* m_pChildren = nullptr;
    bool m_bReorderChildDirty = false;

    CCScheduler* m_pScheduler = nullptr;
    CCActionManager* m_pActionManager = nullptr;

private:
    struct ChildEdit;
    /// Calls fn(child) for each child in order; edits of the child list made meanwhile are queued
    /// and applied when the outermost walk of this node ends.
    template <typename Fn>
    void walkChildren(Fn fn);
    void applyChildEdits();
    void queueChildEdit(const ChildEdit& edit);
    bool isWalkingChildren() const { return m_childEdits.isWalking(); }

    CCAffineTransform m_sTransform;
    CCAffineTransform m_sInverse;
    bool m_bTransformDirty = true;
    bool m_bInverseDirty = true;
    unsigned int m_uOrderOfArrival = 0;       // ties z-orders: the later added or reordered draws later
    ccDeferredEdits<ChildEdit> m_childEdits;  // walks of m_pChildren and the edits waiting for them
};

}  // namespace fw
