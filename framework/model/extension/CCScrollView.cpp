/*
 * Moves a container node behind a fixed window, with the container's position as the only record
 * of the offset. Drags, wheel turns, timed moves and glides all go through applyOffset(), which
 * places the container and then tells the delegate. A touch runs from ccTouchBegan() over
 * ccTouchMoved() to ccTouchEnded(), which leaves the last drag step to deaccelerateScrolling();
 * timed moves run in performedAnimatedScroll(). These two are scheduled callbacks, and
 * stopScrolling() ends both before another movement takes over.
 */
#include "framework/model/extension/CCScrollView.h"

#include <algorithm>
#include <cmath>

#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/extension/CCScrollViewDelegate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/render/Renderer.h"

namespace fw {
namespace extension {

namespace {

constexpr float kBounceDuration = 0.15f;    // seconds to ease back within the limits
// The rate applies per call, not per second: a step of 10 becomes 9.5, then 9.025, and falls below
// the stop distance after 45 calls.
constexpr float kDecelerationRate = 0.95f;  // a glide keeps this much of its step each frame
constexpr float kGlideStopDistance = 1.f;   // points per frame below which a glide ends

}  // namespace

CCScrollView::CCScrollView() = default;

CCScrollView::~CCScrollView() {
    CC_SAFE_RELEASE(m_pContainer);
}

// --- Creation ---

CCScrollView* CCScrollView::create(CCSize size, CCNode* container) {
    return ccCreate<CCScrollView>(
        [&](CCScrollView* view) { return view->initWithViewSize(size, container); });
}

CCScrollView* CCScrollView::create() {
    return ccCreate<CCScrollView>();
}

bool CCScrollView::init() {
    return initWithViewSize(CCSize(200.f, 200.f), nullptr);
}

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCLayer::init()) return false;
    setContainer(container ? container : CCNode::create());
    setViewSize(size);
    m_eDirection = kCCScrollViewDirectionBoth;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_bDragging = m_bTouchMoved = false;
    m_pTouch = nullptr;
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    return true;
}

// --- Content offset ---

void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    if (animated) {
        // The offset is passed on as given; clamping happens only on the path without animation.
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    stopScrolling();
    applyOffset(m_bBounceable ? offset : clampOffset(offset));
}

CCPoint CCScrollView::getContentOffset() {
    return m_pContainer->getPosition();
}

void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt) {
    // Owners ask again and again for where the content should rest (a text box every 0.1 s); an
    // animation already heading there keeps its pace instead of starting over.
    if (m_bAnimating && offset.equals(m_animationTo)) return;
    // Tested only while no animation runs: a running one may just be passing through offset and
    // must still be redirected to end there.
    if (!m_bAnimating && offset.equals(getContentOffset())) return;
    stopScrolling();
    // This also keeps a zero duration out of the division in performedAnimatedScroll().
    if (dt <= 0.f) {
        applyOffset(offset);
        return;
    }
    m_bAnimating = true;
    // Starting from the present position lets a new animation replace one that is halfway without
    // a jump.
    m_animationFrom = getContentOffset();
    m_animationTo = offset;
    m_animationDuration = dt;
    m_animationElapsed = 0.f;
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

CCPoint CCScrollView::minContainerOffset() {
    const CCSize& content = m_pContainer->getContentSize();
    // A view 200 wide over content 500 wide gives -300. Content 120 wide gives +80, a minimum
    // above the maximum, which clampOffset() takes as content smaller than the view.
    return CCPoint(m_tViewSize.width - content.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - content.height * m_pContainer->getScaleY());
}

CCPoint CCScrollView::maxContainerOffset() {
    return CCPointZero;
}

CCPoint CCScrollView::clampOffset(const CCPoint& offset) {
    const CCPoint lo = minContainerOffset(), hi = maxContainerOffset();
    CCPoint held = offset;
    const bool horizontal =
        m_eDirection == kCCScrollViewDirectionHorizontal || m_eDirection == kCCScrollViewDirectionBoth;
    const bool vertical =
        m_eDirection == kCCScrollViewDirectionVertical || m_eDirection == kCCScrollViewDirectionBoth;
    // The lo >= hi case also keeps std::clamp from getting reversed bounds. An axis that does not
    // scroll passes through unchanged.
    if (horizontal) held.x = lo.x >= hi.x ? hi.x : std::clamp(offset.x, lo.x, hi.x);
    // Content 120 high in a view 200 high rests at y = 80, where the two top edges meet.
    if (vertical) held.y = lo.y >= hi.y ? lo.y : std::clamp(offset.y, lo.y, hi.y);
    return held;
}

bool CCScrollView::isVisibleWithAncestors() {
    for (CCNode* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

void CCScrollView::applyOffset(const CCPoint& offset) {
    // The container moves first, so a delegate that asks for the offset gets the new one.
    m_pContainer->setPosition(offset);
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::relocateContainer(bool animated) {
    const CCPoint current = getContentOffset();
    const CCPoint held = clampOffset(current);
    // Content already within the limits is left alone, so a running movement is not stopped for
    // nothing.
    if (held != current) setContentOffset(held, animated);
}

void CCScrollView::stopScrolling() {
    m_bAnimating = false;
    m_bGliding = false;
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
}

void CCScrollView::performedAnimatedScroll(float dt) {
    if (!m_bAnimating) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    m_animationElapsed += dt;
    // The move is linear and capped at 1, so a late frame cannot overshoot. With a duration of
    // 0.15 s and frames of 0.1 s, t is about 0.67 and then 1.
    const float t = std::min(1.f, m_animationElapsed / m_animationDuration);
    if (t >= 1.f) {
        // The animation is closed before applyOffset() calls the delegate, so one that the
        // delegate starts from there is not cancelled afterwards.
        m_bAnimating = false;
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    }
    applyOffset(m_animationFrom + (m_animationTo - m_animationFrom) * t);
}

void CCScrollView::deaccelerateScrolling(float dt) {
    CC_UNUSED_PARAM(dt);
    if (m_bDragging) {
        m_bGliding = false;
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    // The step is used before it shrinks, so the first glide frame repeats the last drag step in
    // full. At x = -5 a step of 20 leads to 15, which is held at 0.
    const CCPoint next = getContentOffset() + m_tScrollDistance;
    const CCPoint held = clampOffset(next);
    const bool hitLimit = held != next;
    m_tScrollDistance = m_tScrollDistance * kDecelerationRate;
    // Both axes must have slowed: a step of (8, 0.5) glides on.
    const bool slow = std::fabs(m_tScrollDistance.x) <= kGlideStopDistance &&
                      std::fabs(m_tScrollDistance.y) <= kGlideStopDistance;
    if (hitLimit || slow) {
        m_bGliding = false;
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    }
    // A glide stops at the limit: a whole frame's step past it would leave the rows far out of
    // place, and a tap while they eased back would find them there.
    applyOffset(hitLimit ? held : next);
    if (hitLimit || slow) relocateContainer(true);
}

// --- View and content ---

void CCScrollView::setViewSize(CCSize size) {
    m_tViewSize = size;
    // The base method is named because this class's own setContentSize() would resize the
    // container instead.
    CCNode::setContentSize(size);
}

void CCScrollView::setContainer(CCNode* container) {
    if (!container || container == m_pContainer) return;
    // Pending callbacks would otherwise move the new container along a path meant for the old one.
    stopScrolling();
    removeAllChildrenWithCleanup(true);
    container->retain();
    // Until this point the view's own retain kept the old container valid, even after its removal
    // as a child.
    CC_SAFE_RELEASE(m_pContainer);
    m_pContainer = container;
    container->ignoreAnchorPointForPosition(false);
    // With the anchor at the lower-left corner, the position equals the content offset that the
    // limits are computed for.
    container->setAnchorPoint(CCPointZero);
    container->setPosition(CCPointZero);
    CCLayer::addChild(container, 0, kCCNodeTagInvalid);
}

const CCSize& CCScrollView::getContentSize() const {
    return m_pContainer ? m_pContainer->getContentSize() : CCLayer::getContentSize();
}

void CCScrollView::setContentSize(const CCSize& size) {
    if (m_pContainer)
        m_pContainer->setContentSize(size);
    else
        CCLayer::setContentSize(size);
}

// --- Children ---

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    // Before a container is set, children go into the view itself, and the next setContainer()
    // removes them.
    if (m_pContainer && child != m_pContainer)
        m_pContainer->addChild(child, zOrder, tag);
    else
        CCLayer::addChild(child, zOrder, tag);
}

// --- Touch ---

void CCScrollView::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (m_pTouch || !isVisibleWithAncestors()) return false;
    const CCPoint point = convertTouchToNodeSpace(touch);
    if (!CCRect(0.f, 0.f, m_tViewSize.width, m_tViewSize.height).containsPoint(point)) return false;
    // Must be read before stopScrolling() clears both flags; ccTouchEnded() uses it for a touch
    // that did not move.
    m_bTouchStoppedAnimation = m_bAnimating || m_bGliding;
    stopScrolling();
    m_pTouch = touch;
    m_tTouchPoint = point;
    m_tScrollDistance = CCPointZero;
    m_bDragging = true;
    m_bTouchMoved = false;
    return true;
}

CCPoint CCScrollView::dragStep(CCTouch* touch) {
    // Measured in the view's space, which stays put while the content scrolls. In the container's
    // space, each applied step would distort the next one.
    CCPoint delta = convertTouchToNodeSpace(touch) - m_tTouchPoint;
    if (m_eDirection == kCCScrollViewDirectionHorizontal) delta.y = 0.f;
    if (m_eDirection == kCCScrollViewDirectionVertical) delta.x = 0.f;
    if (m_eDirection == kCCScrollViewDirectionNone) delta = CCPointZero;
    return delta;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (touch != m_pTouch || !m_bDragging) return;
    const CCPoint delta = dragStep(touch);
    // Updated only after dragStep() has read the old point, and also when the step is zero, so
    // movement across the scroll direction does not pile up.
    m_tTouchPoint = convertTouchToNodeSpace(touch);
    // In a vertical view a move of (6, 0) ends here, and the touch still counts as a tap.
    if (delta.equals(CCPointZero)) return;
    m_bTouchMoved = true;
    m_tScrollDistance = delta;
    const CCPoint offset = getContentOffset() + delta;
    applyOffset(m_bBounceable ? offset : clampOffset(offset));
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (touch != m_pTouch) return;
    m_pTouch = nullptr;
    m_bDragging = false;
    if (m_bTouchMoved) {
        m_bGliding = true;
        schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    } else if (m_bTouchStoppedAnimation) {
        relocateContainer(true);  // a tap that stopped the rows lets them come back within the limits
    }
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (touch != m_pTouch) return;
    m_pTouch = nullptr;
    m_bDragging = false;
    relocateContainer(true);
}

bool CCScrollView::ccWheelScrolled(CCTouch* pointer, float lines) {
    if (m_pTouch || !isTouchEnabled() || !isVisibleWithAncestors()) return false;
    const CCPoint point = convertTouchToNodeSpace(pointer);
    if (!CCRect(0.f, 0.f, m_tViewSize.width, m_tViewSize.height).containsPoint(point)) return false;
    if (m_eDirection == kCCScrollViewDirectionNone) return false;
    // Comes after the refusals above, so a wheel turn that is not taken leaves a glide running.
    stopScrolling();
    CCPoint offset = getContentOffset();
    // A turn away from the user brings the content above (or, sideways, to the left) into view.
    if (m_eDirection == kCCScrollViewDirectionHorizontal)
        offset.x += lines * kWheelStep;
    else
        offset.y -= lines * kWheelStep;
    // Wheel offsets are clamped even with bounce on. In a vertical view, two lines at y = -100 ask
    // for -180, or the lower limit if that is nearer.
    const CCPoint held = clampOffset(offset);
    if (held != getContentOffset()) applyOffset(held);
    return true;
}

void CCScrollView::onExit() {
    // A touch left here would make ccTouchBegan() refuse later ones once the view is back on
    // stage.
    m_pTouch = nullptr;
    m_bDragging = false;
    CCLayer::onExit();
}

// --- Drawing ---

void CCScrollView::visit() {
    if (!isVisible()) return;
    if (!m_bClippingToBounds) {
        CCLayer::visit();
        return;
    }
    Renderer* renderer = Renderer::current();
    renderer->pushTransform();
    // The view's transform is in force only while the scissor is set, so that the rectangle can be
    // given in the view's own coordinates. It is popped before CCLayer::visit(), which then starts
    // from the parent's transform, as it does without clipping.
    renderer->setTransform(CCAffineTransformConcat(nodeToParentTransform(), renderer->transform()));
    renderer->pushScissor(CCRect(0.f, 0.f, m_tViewSize.width, m_tViewSize.height));
    renderer->popTransform();
    ccScopeExit popScissor([renderer] { renderer->popScissor(); });
    CCLayer::visit();
}

}  // namespace extension
}  // namespace fw
