// CCScrollView: a window of a fixed view size onto a larger content node (the container), moved by
// dragging or by setting the content offset.
//
// The container's position is the content offset: (0, 0) puts the container's lower-left corner on
// the view's; the limits run from minContainerOffset() (view size minus content size) to (0, 0).
// Only the scrolling directions are limited. Content narrower than the view rests at its left
// edge, content lower than the view at its top.
// With bounce on, a drag may pull the content past the limits and it eases back on release; with
// it off, offsets are held within the limits. Drawing is clipped to the view through the
// renderer's scissor. Touches: a targeted handler at priority 0 that does not swallow, so handlers
// behind it still see the touch; it claims touches inside the view. A drag carries on gliding
// after release, slowing each frame, and stops at a limit. The mouse wheel over a visible view that
// takes touches scrolls it in its scrolling direction (vertical when both), held within the limits,
// and stops a glide. An animated offset moves there over a duration, one frame at a time, and
// replaces any animation still running. Children added to the view go into the container. Main
// thread only.
#pragma once

#include "framework/model/nodes/CCLayer.h"

namespace fw {
namespace extension {

class CCScrollViewDelegate;

enum CCScrollViewDirection {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical,
    kCCScrollViewDirectionBoth
};

class CCScrollView : public CCLayer {
public:
    CCScrollView();
    ~CCScrollView() override;

    // --- Creation (autoreleased; nullptr when initialisation fails) ---
    /// container null: an empty node is made; the view keeps (retains) the container as a child.
    static CCScrollView* create(CCSize size, CCNode* container = nullptr);
    /// A 200 x 200 view.
    static CCScrollView* create();
    bool init() override;
    virtual bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    // --- Content offset ---
    /// Without animation the content moves at once (held within the limits when bounce is off);
    /// with it, over 0.15 s. Either way a running animation or glide stops.
    void setContentOffset(CCPoint offset, bool animated = false);
    CCPoint getContentOffset();
    /// Moves the content to offset over dt seconds, telling the delegate at each frame; dt <= 0
    /// moves at once. Replaces an animation still running unless it is heading for offset too;
    /// content already resting at offset stays.
    void setContentOffsetInDuration(CCPoint offset, float dt);
    /// The smallest offsets: the view size minus the content size (scaled by the container).
    CCPoint minContainerOffset();
    /// The largest offsets: (0, 0).
    CCPoint maxContainerOffset();

    // --- View and content ---
    CCSize getViewSize() const { return m_tViewSize; }
    /// The view's own size (and this node's content size).
    void setViewSize(CCSize size);
    CCNode* getContainer() { return m_pContainer; }
    /// Replaces the container (removing every child of the view); null is ignored.
    void setContainer(CCNode* container);
    /// The container's content size.
    const CCSize& getContentSize() const override;
    /// Sets the container's content size.
    void setContentSize(const CCSize& size) override;
    CCScrollViewDirection getDirection() { return m_eDirection; }
    virtual void setDirection(CCScrollViewDirection direction) { m_eDirection = direction; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    void setClippingToBounds(bool clipping) {
        m_bClippingToBounds = clipping;
        setNeedsRedraw();
    }
    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    /// Not retained.
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }
    /// True while a claimed touch is down.
    bool isDragging() { return m_bDragging; }
    /// True once the claimed touch has moved.
    bool isTouchMoved() { return m_bTouchMoved; }

    // --- Children ---
    using CCLayer::addChild;
    /// Adds into the container (the container itself goes into the view).
    void addChild(CCNode* child, int zOrder, int tag) override;

    // --- Touch ---
    /// Targeted at the touch priority (0 unless changed), not swallowing.
    void registerWithTouchDispatcher() override;
    /// Claims a touch inside the view while the view and its ancestors are visible and no other
    /// touch is held; stops a glide or animation.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    /// Drags the content along the scroll direction.
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    /// Glides on after a drag; a tap that stopped a glide or an animation eases content left past
    /// a limit back within it; otherwise leaves the content where it is.
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    /// Eases the content back within the limits.
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    /// Over the view (visible, touch enabled, no drag under way): scrolls by kWheelStep points a
    /// notch and takes the turn, also at a limit.
    bool ccWheelScrolled(CCTouch* pointer, float lines) override;
    /// Points one wheel notch scrolls.
    static constexpr float kWheelStep = 40.f;
    /// Forgets a touch still held: the dispatcher will not end it for a view that left the stage.
    void onExit() override;

    // --- Drawing ---
    /// Clips the subtree to the view while clipping is on.
    void visit() override;

protected:
    /// How far the held touch has moved since it was last seen, along the scroll direction.
    CCPoint dragStep(CCTouch* touch);
    /// Whether this view and all its ancestors are visible.
    bool isVisibleWithAncestors();
    /// Puts the container at offset, tells the delegate; no clamping, no animation change.
    void applyOffset(const CCPoint& offset);
    /// offset held within the limits, with the resting rules for small content.
    CCPoint clampOffset(const CCPoint& offset);
    /// Eases (or moves) the content back within the limits when it is outside.
    void relocateContainer(bool animated);
    void stopScrolling();
    /// Per-frame steps of an animated offset and of a glide.
    void performedAnimatedScroll(float dt);
    void deaccelerateScrolling(float dt);

    CCNode* m_pContainer = nullptr;
    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCSize m_tViewSize;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    bool m_bBounceable = true;
    bool m_bClippingToBounds = true;
    bool m_bDragging = false;
    bool m_bTouchMoved = false;
    CCTouch* m_pTouch = nullptr;  // the claimed touch; compared only, never dereferenced
    CCPoint m_tTouchPoint;        // last position of the claimed touch, in node space
    CCPoint m_tScrollDistance;    // last drag step, carried on by the glide

private:
    bool m_bAnimating = false;
    bool m_bGliding = false;
    bool m_bTouchStoppedAnimation = false;  // the touch held began during a glide or an animation
    CCPoint m_animationFrom, m_animationTo;
    float m_animationDuration = 0.f, m_animationElapsed = 0.f;
};

}  // namespace extension
}  // namespace fw
