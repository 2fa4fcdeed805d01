// AppDelegate: the framework application of RZ4 Control.
//
// Configures the director once the platform has its window and OpenGL view (installed as the
// framework's shared view), then runs the one MainScene asking for the start screen. Exactly one
// instance exists, the executable's global; the framework finds it as its shared application.
// Main thread only.
#pragma once

#include "framework/model/runtime/CCApplication.h"

class AppDelegate : public fw::CCApplication {
public:
    static constexpr float kTabletDesignHeight = 768.f;
    static constexpr float kMobileDesignHeight = 320.f;

    AppDelegate() = default;
    ~AppDelegate() override = default;

    /// In order: the shared view for the director; the design resolution from the panel loader's
    /// frame size and layout (height 768 tablet, 320 mobile, width from the frame's aspect, no
    /// border); "Layout=<layout>" on standard output; the search paths "medium" and "data"; content
    /// scale 1, no statistics, a frame every 1/30 s; then MainScene with screen 1 requested as the
    /// director's first scene. Returns true.
    bool applicationDidFinishLaunching() override;
    /// Stops the director's animation.
    void applicationDidEnterBackground() override;
    /// Starts the director's animation again.
    void applicationWillEnterForeground() override;
};
