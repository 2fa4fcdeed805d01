// CCDirector: owns the running scene and drives the frame.
//
// One shared instance. step(dt) is one frame: pending scene switch, scheduler, actions, visit and
// draw through the current Renderer, then the autorelease pool is drained. The platform loop
// calls step() with the real frame time; tests call it with a fixed one. Main thread only.
//
// Drawing and presenting are skipped while the picture stays as it was: every change to what is
// drawn (nodes call setNeedsRedraw; so do scene switches, the view and the platform on exposure)
// bumps a change count, and a step draws only when the count moved since the last drawn frame.
// Such a frame lets the renderer redraw only where its commands differ from the last frame's
// (FrameInfo::onlyWhatChanged); the GL renderer keeps its picture for that.
// The environment variable RZ4_FULL_REDRAW=1 (or setRedrawEveryFrame) draws every step, as a
// reference to compare against.
#pragma once

#include <thread>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"

namespace fw {

class CCActionManager;
class CCEGLView;
class CCKeypadDispatcher;
class CCScene;
class CCScheduler;
class CCTouchDispatcher;
class Renderer;

class CCDirector : public CCObject {
public:
    static CCDirector* sharedDirector();
    /// Destroys the shared director and everything it holds, so the next sharedDirector() starts
    /// afresh (tests call this between cases).
    static void purgeSharedDirector();

    // --- Scenes ---
    /// Makes scene the running scene at the start of the next step; starts the animation.
    void runWithScene(CCScene* scene);
    /// Replaces the running scene at the start of the next step; called from a scheduled update
    /// or an action, the switch happens after this step's ticks so the new scene draws at once.
    void replaceScene(CCScene* scene);
    CCScene* getRunningScene() { return m_pRunningScene; }
    /// Ends the director at the next step: the scene exits and is released, the view is ended.
    void end();
    /// True once end() has taken effect; the platform loop stops then.
    bool isEnded() const { return m_bEnded; }

    // --- Frame ---
    /// One frame of dt seconds.
    void step(float dt);
    void setAnimationInterval(double interval) { m_dAnimationInterval = interval; }
    double getAnimationInterval() const { return m_dAnimationInterval; }
    /// While stopped, step() only drains the autorelease pool.
    void stopAnimation() { m_bAnimating = false; }
    /// Starts (again) and draws the next step: the window may have been restored.
    void startAnimation() {
        m_bAnimating = true;
        setNeedsRedraw();
    }
    bool isAnimating() const { return m_bAnimating; }
    /// Steps taken while animating, drawn or not.
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    /// Frames drawn and presented.
    unsigned int getDrawnFrames() const { return m_uDrawnFrames; }
    /// Something drawn changed: the next step draws a frame.
    void setNeedsRedraw() { ++m_uChanges; }
    /// Draws every pixel of the running scene afresh and presents it at once, changed or not
    /// (between steps it shows the state the last step left).
    void drawSceneAfresh() { drawScene(true); }
    /// Draw every step, changed or not (the reference for comparing against the skipping).
    void setRedrawEveryFrame(bool always) { m_bRedrawEveryFrame = always; }
    bool isRedrawEveryFrame() const { return m_bRedrawEveryFrame; }
    void setDisplayStats(bool display) { m_bDisplayStats = display; }
    bool isDisplayStats() const { return m_bDisplayStats; }

    // --- View and coordinates ---
    void setOpenGLView(CCEGLView* view);
    CCEGLView* getOpenGLView();
    /// The design resolution, in points.
    CCSize getWinSize();
    CCSize getVisibleSize();
    CCPoint getVisibleOrigin();
    /// View coordinates (origin top-left, y down) to GL coordinates (origin bottom-left, y up).
    CCPoint convertToGL(const CCPoint& uiPoint);
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return m_fContentScaleFactor; }

    // --- Subsystems ---
    CCScheduler* getScheduler() { return m_pScheduler; }
    CCActionManager* getActionManager() { return m_pActionManager; }
    CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    /// The renderer frames are drawn with (borrowed); nullptr draws into a NullRenderer.
    void setRenderer(Renderer* renderer);
    /// True on the thread that created the director; the scene graph is changed only there.
    bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }

private:
    CCDirector();
    ~CCDirector() override;
    void switchScene();
    /// Takes the running scene off the stage and drops it; none runs afterwards.
    void exitRunningScene();
    void purge();
    /// Draws and presents; all of it when `afresh`, else the renderer may redraw only what changed.
    void drawScene(bool afresh);

    CCScheduler* m_pScheduler = nullptr;
    CCActionManager* m_pActionManager = nullptr;
    CCTouchDispatcher* m_pTouchDispatcher = nullptr;
    CCKeypadDispatcher* m_pKeypadDispatcher = nullptr;
    CCEGLView* m_pView = nullptr;
    Renderer* m_pRenderer = nullptr;

    CCScene* m_pRunningScene = nullptr;
    CCScene* m_pNextScene = nullptr;
    bool m_bPurgeNextStep = false;
    bool m_bEnded = false;
    bool m_bAnimating = true;
    bool m_bDisplayStats = false;
    double m_dAnimationInterval = 1.0 / 60.0;
    float m_fContentScaleFactor = 1.f;
    unsigned int m_uTotalFrames = 0;
    unsigned int m_uDrawnFrames = 0;
    unsigned long long m_uChanges = 1;  // the first step draws
    unsigned long long m_uDrawnChanges = 0;
    bool m_bRedrawEveryFrame = false;
    std::thread::id m_mainThread = std::this_thread::get_id();
};

}  // namespace fw
