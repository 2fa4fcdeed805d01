// AppController: the desktop side of start-up.
//
// Opens the one window with the framework's OpenGL view (EAGLView: "RZ4 Control", 1024 x 768
// points, not resizable, closing it ends the program), tells the panel loader the tablet layout and
// the frame size in pixels, points the framework at the resource root, installs the run loop and
// runs the shared application (AppDelegate). While a transfer blocks the GUI thread, its
// TransferPresenter keeps the window answering. Main thread only; one per process.
#pragma once

#include <memory>
#include <string>

#include "app/TransferPresenter.h"
#include "framework/platform/MainLoop.h"

namespace fw {
class EAGLView;  // the window and its GL renderer
}

class AppController {
public:
    static constexpr float kWindowWidth = 1024.f;  ///< points
    static constexpr float kWindowHeight = 768.f;  ///< points

    /// `loop` limits the run to a number of frames and names the screenshot (tests); the default
    /// runs until the window closes.
    explicit AppController(fw::MainLoop::Options loop = fw::MainLoop::Options());
    /// Ends the director, releases the scene and the font and texture caches, then lets the view and
    /// its window go.
    ~AppController();
    AppController(AppController const&) = delete;
    AppController& operator=(AppController const&) = delete;

    /// Builds the window and runs the application until the window closes or the director ends.
    /// Returns the run loop's exit code; throws std::runtime_error when the resources cannot be
    /// found (before any window opens) or no window or GL context can be had.
    int applicationDidFinishLaunching();
    /// Closing the one window ends the application.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    /// The view, once launching has made it.
    fw::EAGLView* glView() const { return _glView.get(); }

    /// The folder that holds "medium" and "data": $RZ4_RESOURCES when set; else "resources" beside
    /// the executable or one folder above it (the build tree); else "../share/rz4control" from the
    /// executable's folder (an installation). Throws std::runtime_error, one line saying where it
    /// looked, when that folder lacks either.
    static std::string resourceRoot();

private:
    fw::MainLoop::Options _loop;
    std::unique_ptr<fw::EAGLView> _glView;
    std::unique_ptr<TransferPresenter> _transferPresenter;
};
