// CCEGLView: the window's drawing surface as the framework sees it.
//
// Holds the frame size (window pixels) and the design resolution, and from them the scale, the
// viewport and the visible part of the design area. The platform layer sets the frame size, feeds
// touches in frame pixels (origin top-left) and may replace the shared view with a subclass that
// overrides the virtual hooks (keyboard state, end). Main thread only.
#pragma once

#include <map>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"

namespace fw {

class CCTouch;

enum ResolutionPolicy {
    /// Stretch to the frame; the aspect may change.
    kResolutionExactFit = 0,
    /// Fill the frame without distortion; the design area is cropped where the aspects differ.
    kResolutionNoBorder = 1,
    /// Show the whole design area without distortion; borders where the aspects differ.
    kResolutionShowAll = 2,
    kResolutionUnKnown = 3,
};

class CCEGLView : public CCObject {
public:
    CCEGLView();
    ~CCEGLView() override;

    /// The view in use: the one the platform installed, else a default 1024 x 768 one.
    static CCEGLView* sharedOpenGLView();
    /// Installs the platform's view (borrowed; pass nullptr before destroying it).
    static void setSharedOpenGLView(CCEGLView* view);

    // --- Sizes ---
    void setFrameSize(float width, float height);
    const CCSize& getFrameSize() const { return m_frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const CCSize& getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    /// The part of the design area that shows in the frame, in points.
    CCSize getVisibleSize() const;
    /// Lower-left corner of the visible part, in design points.
    CCPoint getVisibleOrigin() const;
    /// Frame pixels the design area maps to (may extend past the frame under kResolutionNoBorder).
    const CCRect& getViewPortRect() const { return m_viewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }

    // --- Platform hooks ---
    /// Shows or hides an on-screen keyboard; the desktop has none, the state is only kept.
    virtual void setIMEKeyboardState(bool open) { m_bIMEKeyboardOpen = open; }
    bool isIMEKeyboardOpen() const { return m_bIMEKeyboardOpen; }
    /// The director ended: the platform closes its window.
    virtual void end() {}
    virtual bool isOpenGLReady() { return true; }
    virtual void swapBuffers() {}

    // --- Touch input, in frame pixels with the origin top-left ---
    void handleTouchesBegin(int num, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int num, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int num, const int ids[], const float xs[], const float ys[]);
    /// A wheel turn of `lines` notches (positive: away from the user) with the pointer at (x, y),
    /// offered to the touch dispatcher's targeted handlers; true when one took it.
    bool handleWheel(float x, float y, float lines);

private:
    enum class Phase { Moved, Ended, Cancelled };
    void updateDesignResolution();
    CCPoint frameToView(float x, float y) const;
    /// Moves the touches in progress among `ids` to their new points and dispatches them in one set;
    /// an ended or cancelled touch is forgotten. Unknown ids are ignored.
    void updateTouches(Phase phase, int num, const int ids[], const float xs[], const float ys[]);

    CCSize m_frameSize{1024.f, 768.f};
    CCSize m_designSize{1024.f, 768.f};
    ResolutionPolicy m_policy = kResolutionUnKnown;
    CCRect m_viewPortRect{0.f, 0.f, 1024.f, 768.f};
    float m_fScaleX = 1.f;
    float m_fScaleY = 1.f;
    bool m_bIMEKeyboardOpen = false;
    std::map<int, CCTouch*> m_touches;  // touches in progress by platform id, retained
};

}  // namespace fw
