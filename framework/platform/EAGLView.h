// EAGLView: the framework's OpenGL view on the desktop: the window, its GL renderer and its input.
//
// Opens the SdlWindow, makes a GLRenderer in its context and sets the frame size to the drawable
// size (so a high-density screen gets its full resolution). Each tick the run loop (MainLoop) asks
// it for the platform's events and hands them over: the left mouse button as touches to CCEGLView's
// touch handlers, the wheel to its wheel handler, typed text, deletions and the editing commands
// (select all, copy, cut, paste, Tab) to CCIMEDispatcher, Escape, Up, Down (and Return while no text field
// has the keyboard) to the director's CCKeypadDispatcher, minimising and restoring to the
// application's background and foreground hooks, exposure as a redraw of the next frame, closing
// the window (or SIGTERM, SIGINT: TerminationSignals) as the end of the director. While it lives,
// the window system's clipboard is the shared Clipboard. Install it with
// CCEGLView::setSharedOpenGLView. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/gl/FrameImage.h"
#include "framework/gl/GLRenderer.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/platform/InputEvent.h"
#include "framework/platform/InputMapper.h"
#include "framework/platform/SdlClipboard.h"
#include "framework/platform/SdlWindow.h"

namespace fw {

class EAGLView : public CCEGLView {
public:
    /// Opens the window; throws std::runtime_error when no window or GL context can be had.
    explicit EAGLView(const SdlWindow::Options& options = SdlWindow::Options());
    ~EAGLView() override;

    SdlWindow& window() { return *window_; }
    GLRenderer& renderer() { return *renderer_; }

    // --- Input ---
    /// Takes every pending platform event and returns the framework input they give, in order.
    std::vector<InputEvent> pollInput();
    /// Hands one input to the framework.
    void dispatch(const InputEvent& input);
    /// True once the window was closed or the director ended.
    bool isClosed() const { return closed_; }

    // --- Frames ---
    /// Makes the next step draw, whether or not anything changed, and its swapBuffers() keep a copy
    /// of the frame it shows.
    void captureNextFrame();
    /// The frame kept by the last capture (empty before one).
    const FrameImage& capturedFrame() const { return captured_; }
    /// While on, every swapBuffers() keeps a copy of the frame it shows (slow: for tests that
    /// compare what is on screen with a fresh drawing).
    void keepPresentedFrames(bool keep) { keepPresented_ = keep; }
    bool keepsPresentedFrames() const { return keepPresented_; }
    /// The frame on screen, as kept by the last swap while keeping (empty before one).
    const FrameImage& presentedFrame() const { return presented_; }

    // --- CCEGLView hooks ---
    void swapBuffers() override;
    /// The director ended: the window leaves the screen and the run loop stops.
    void end() override;
    bool isOpenGLReady() override { return true; }

private:
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GLRenderer> renderer_;
    InputMapper mapper_;
    std::unique_ptr<SdlClipboard> clipboard_;
    bool closed_ = false;
    bool captureNext_ = false;
    FrameImage captured_;
    bool keepPresented_ = false;
    FrameImage presented_;
};

}  // namespace fw
