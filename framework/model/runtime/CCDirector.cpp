/*
 * Runs the program one frame per step(): it carries out a pending end or scene switch, ticks the
 * scheduler and then the actions, draws if something changed, and drains the autorelease pool.
 * replaceScene() and end() only record a request that step() picks up, so scene code may call them
 * from inside a tick. Two counters link the setters to drawing: setNeedsRedraw() raises m_uChanges
 * and drawScene() copies it to m_uDrawnChanges.
 */
#include "framework/model/runtime/CCDirector.h"

#include <cstdlib>
#include <cstring>

#include "framework/model/actions/CCActionManager.h"
#include "framework/model/base/CCAutoreleasePool.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCScene.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/model/runtime/CCScheduler.h"
#include "framework/render/Renderer.h"

namespace fw {

namespace {
CCDirector* s_director = nullptr;
}

CCDirector* CCDirector::sharedDirector() {
    if (!s_director) s_director = new CCDirector();
    return s_director;
}

// The shared pointer stays set through the purge and the pool drain, so exit hooks or destructors
// that ask for sharedDirector() get this one instead of creating another.
void CCDirector::purgeSharedDirector() {
    if (!s_director) return;
    CCDirector* director = s_director;
    director->purge();
    CCAutoreleasePool::sharedPool()->clear();
    s_director = nullptr;
    director->release();
}

CCDirector::CCDirector() {
    const char* always = std::getenv("RZ4_FULL_REDRAW");
    m_bRedrawEveryFrame = always && *always && std::strcmp(always, "0") != 0;
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
}

CCDirector::~CCDirector() {
    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pNextScene);
    m_pTouchDispatcher->release();
    m_pKeypadDispatcher->release();
    m_pActionManager->release();
    m_pScheduler->release();
    // The renderer is borrowed, so it is only uninstalled, and only while it is still the current
    // one.
    if (m_pRenderer && Renderer::current() == m_pRenderer) Renderer::setCurrent(nullptr);
}

// --- Scenes ---

void CCDirector::runWithScene(CCScene* scene) {
    assert(scene && "runWithScene of nullptr");
    replaceScene(scene);
    startAnimation();
}

void CCDirector::replaceScene(CCScene* scene) {
    if (!scene) return;
    // Retained before the pending scene is released, so passing the scene that is already pending
    // cannot drop its last reference.
    scene->retain();
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = scene;
}

void CCDirector::switchScene() {
    CCScene* next = m_pNextScene;
    // Cleared before any hook runs, so a replaceScene() made from an exit or enter hook queues a
    // further switch and is not lost.
    m_pNextScene = nullptr;
    exitRunningScene();
    m_pRunningScene = next;  // the reference taken in replaceScene
    m_pRunningScene->onEnter();
    m_pRunningScene->onEnterTransitionDidFinish();
    setNeedsRedraw();
}

void CCDirector::exitRunningScene() {
    if (!m_pRunningScene) return;
    m_pRunningScene->onExitTransitionDidStart();
    m_pRunningScene->onExit();
    m_pRunningScene->cleanup();
    m_pRunningScene->release();
    m_pRunningScene = nullptr;
    setNeedsRedraw();
}

void CCDirector::end() {
    m_bPurgeNextStep = true;
}

void CCDirector::purge() {
    exitRunningScene();
    CC_SAFE_RELEASE_NULL(m_pNextScene);
    m_pScheduler->unscheduleAll();
    m_pActionManager->removeAllActions();
    m_pTouchDispatcher->removeAllDelegates();
    m_bAnimating = false;
    m_bEnded = true;
    getOpenGLView()->end();
}

// --- Frame ---

void CCDirector::step(float dt) {
    if (m_bPurgeNextStep) {
        m_bPurgeNextStep = false;
        purge();
    }
    if (m_bAnimating && !m_bEnded) {
        if (m_pNextScene) switchScene();
        m_pScheduler->update(dt);
        m_pActionManager->update(dt);
        // A scene replaced during the ticks shows in this frame.
        if (m_pNextScene) switchScene();
        // With the counters at 7 and 7 the step skips drawing; one setNeedsRedraw() makes it 8 and
        // 7, and the frame is drawn.
        if (m_bRedrawEveryFrame || m_uChanges != m_uDrawnChanges) drawScene(m_bRedrawEveryFrame);
        ++m_uTotalFrames;
    }
    // Comes last, and also while stopped or ended, so autoreleased objects from the ticks and the
    // drawing live until the frame is over.
    CCAutoreleasePool::sharedPool()->clear();
}

void CCDirector::drawScene(bool afresh) {
    // A change made while drawing (a draw() that marks itself) draws the next step too.
    m_uDrawnChanges = m_uChanges;
    ++m_uDrawnFrames;
    Renderer* renderer = Renderer::current();
    CCEGLView* view = getOpenGLView();
    FrameInfo frame;
    frame.designSize = getWinSize();
    frame.viewport = view->getViewPortRect();
    frame.windowSize = view->getFrameSize();
    frame.pixelsPerPoint = view->getScaleX();
    frame.onlyWhatChanged = !afresh;
    renderer->beginFrame(frame);
    if (m_pRunningScene) m_pRunningScene->visit();
    renderer->endFrame();
    view->swapBuffers();
}

// --- View and coordinates ---

void CCDirector::setOpenGLView(CCEGLView* view) {
    m_pView = view;
    setNeedsRedraw();
}

CCEGLView* CCDirector::getOpenGLView() {
    return m_pView ? m_pView : CCEGLView::sharedOpenGLView();
}

CCSize CCDirector::getWinSize() {
    return getOpenGLView()->getDesignResolutionSize();
}

CCSize CCDirector::getVisibleSize() {
    return getOpenGLView()->getVisibleSize();
}

CCPoint CCDirector::getVisibleOrigin() {
    return getOpenGLView()->getVisibleOrigin();
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    // With a design height of 768, a point 100 below the top becomes y = 668.
    return CCPoint(uiPoint.x, getWinSize().height - uiPoint.y);
}

void CCDirector::setContentScaleFactor(float scaleFactor) {
    // Zero and negative factors leave the old value in place.
    if (scaleFactor > 0.f) m_fContentScaleFactor = scaleFactor;
    setNeedsRedraw();
}

void CCDirector::setRenderer(Renderer* renderer) {
    m_pRenderer = renderer;
    Renderer::setCurrent(renderer);
    setNeedsRedraw();
}

}  // namespace fw
