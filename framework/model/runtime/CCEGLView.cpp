/*
 * Maps between window pixels and design points. A change of frame size, design size or policy goes
 * through updateDesignResolution(), which derives the scales and the viewport that the
 * visible-area getters and frameToView() then read. Touch input is converted with those values and
 * kept in m_touches from begin to end, so one platform id stays the same CCTouch object across
 * calls, and each batch reaches the director's touch dispatcher as one set.
 */
#include "framework/model/runtime/CCEGLView.h"

#include <algorithm>

#include "framework/model/base/CCSet.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/runtime/CCDirector.h"

namespace fw {

namespace {
CCEGLView* s_installed = nullptr;
}

CCEGLView::CCEGLView() = default;

CCEGLView::~CCEGLView() {
    for (auto& [id, touch] : m_touches) touch->release();
    if (s_installed == this) s_installed = nullptr;
}

CCEGLView* CCEGLView::sharedOpenGLView() {
    if (s_installed) return s_installed;
    // Created on first need and kept from then on, so passing nullptr to setSharedOpenGLView()
    // falls back to the same view each time.
    static CCEGLView* fallback = new CCEGLView();
    return fallback;
}

void CCEGLView::setSharedOpenGLView(CCEGLView* view) {
    s_installed = view;
}

// --- Sizes ---

void CCEGLView::setFrameSize(float width, float height) {
    m_frameSize = CCSize(width, height);
    // Without a policy the design area follows the frame, which keeps one point equal to one
    // pixel.
    if (m_policy == kResolutionUnKnown) m_designSize = m_frameSize;
    updateDesignResolution();
}

void CCEGLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    assert(width > 0.f && height > 0.f && "design resolution must not be empty");
    if (width <= 0.f || height <= 0.f) return;
    m_designSize = CCSize(width, height);
    m_policy = policy;
    updateDesignResolution();
}

void CCEGLView::updateDesignResolution() {
    m_fScaleX = m_frameSize.width / m_designSize.width;
    m_fScaleY = m_frameSize.height / m_designSize.height;
    // For a 1280 x 720 frame and a 1024 x 768 design the scales start as 1.25 and 0.9375. No
    // border takes 1.25: the viewport is 1280 x 960 at y = -120. Show all takes 0.9375: it is 960
    // x 720 at x = 160.
    if (m_policy == kResolutionNoBorder) {
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
    } else if (m_policy == kResolutionShowAll) {
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
    }
    const float w = m_designSize.width * m_fScaleX;
    const float h = m_designSize.height * m_fScaleY;
    m_viewPortRect = CCRect((m_frameSize.width - w) / 2.f, (m_frameSize.height - h) / 2.f, w, h);
    CCDirector::sharedDirector()->setNeedsRedraw();
}

CCSize CCEGLView::getVisibleSize() const {
    // In the no-border example the visible part is 1024 x 576 points, and getVisibleOrigin() puts
    // its corner at (0, 96).
    if (m_policy == kResolutionNoBorder)
        return CCSize(m_frameSize.width / m_fScaleX, m_frameSize.height / m_fScaleY);
    return m_designSize;
}

CCPoint CCEGLView::getVisibleOrigin() const {
    if (m_policy == kResolutionNoBorder) {
        CCSize visible = getVisibleSize();
        return CCPoint((m_designSize.width - visible.width) / 2.f,
                       (m_designSize.height - visible.height) / 2.f);
    }
    return CCPointZero;
}

// --- Touches ---

CCPoint CCEGLView::frameToView(float x, float y) const {
    // The viewport is centred, so its offset is the same from the top as from the bottom.
    return CCPoint((x - m_viewPortRect.origin.x) / m_fScaleX, (y - m_viewPortRect.origin.y) / m_fScaleY);
}

void CCEGLView::handleTouchesBegin(int num, const int ids[], const float xs[], const float ys[]) {
    CCSet* set = CCSet::create();
    for (int i = 0; i < num; ++i) {
        if (m_touches.count(ids[i])) continue;  // a press already in progress
        CCTouch* touch = new CCTouch();
        CCPoint p = frameToView(xs[i], ys[i]);
        touch->setTouchInfo(ids[i], p.x, p.y);
        // The map takes over the reference from new; updateTouches() or the destructor gives it
        // back.
        m_touches[ids[i]] = touch;
        set->addObject(touch);
    }
    if (set->count() > 0) CCDirector::sharedDirector()->getTouchDispatcher()->touchesBegan(set, nullptr);
}

bool CCEGLView::handleWheel(float x, float y, float lines) {
    CCTouch* pointer = new CCTouch();
    ccScopeExit release([pointer] { pointer->release(); });
    const CCPoint p = frameToView(x, y);
    // The pointer never enters m_touches, so a wheel turn does not disturb the presses in
    // progress.
    pointer->setTouchInfo(-1, p.x, p.y);
    return CCDirector::sharedDirector()->getTouchDispatcher()->wheelScrolled(pointer, lines);
}

void CCEGLView::handleTouchesMove(int num, const int ids[], const float xs[], const float ys[]) {
    updateTouches(Phase::Moved, num, ids, xs, ys);
}

void CCEGLView::handleTouchesEnd(int num, const int ids[], const float xs[], const float ys[]) {
    updateTouches(Phase::Ended, num, ids, xs, ys);
}

void CCEGLView::updateTouches(Phase phase, int num, const int ids[], const float xs[], const float ys[]) {
    CCSet* set = CCSet::create();
    for (int i = 0; i < num; ++i) {
        auto it = m_touches.find(ids[i]);
        if (it == m_touches.end()) continue;
        CCPoint p = frameToView(xs[i], ys[i]);
        it->second->setTouchInfo(ids[i], p.x, p.y);
        set->addObject(it->second);  // the set keeps a forgotten touch alive through the dispatch
        if (phase == Phase::Moved) continue;
        // Drops the map's reference and frees the id before the dispatch, so a new press with that
        // id, even one arriving from a handler, gets its own touch.
        it->second->release();
        m_touches.erase(it);
    }
    if (set->count() == 0) return;
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    switch (phase) {
        case Phase::Moved:
            dispatcher->touchesMoved(set, nullptr);
            break;
        case Phase::Ended:
            dispatcher->touchesEnded(set, nullptr);
            break;
        case Phase::Cancelled:
            dispatcher->touchesCancelled(set, nullptr);
            break;
    }
}

}  // namespace fw
