// CCApplication: the program's application object and its lifecycle hooks.
//
// The program derives one instance (constructed before main) and overrides the hooks. run()
// calls applicationDidFinishLaunching() and then the main loop the platform layer installed with
// setMainLoop(); without one (headless) it returns after launching. Main thread only.
#pragma once

#include <functional>

#include "framework/model/base/CCPlatformMacros.h"

namespace fw {

class CCApplication {
public:
    CCApplication();
    virtual ~CCApplication();
    CCApplication(const CCApplication&) = delete;
    CCApplication& operator=(const CCApplication&) = delete;

    /// The one instance, or nullptr before it is constructed.
    static CCApplication* sharedApplication();

    // --- Hooks ---
    /// Sets up the director and runs the first scene; false stops run().
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    /// Launches and runs the main loop; returns the loop's exit code (0 without a loop).
    virtual int run();
    /// Frame interval the platform loop should keep, in seconds.
    virtual void setAnimationInterval(double interval) { m_dAnimationInterval = interval; }
    double getAnimationInterval() const { return m_dAnimationInterval; }

    /// Installed by the platform layer: runs frames until the director ends, returns an exit code.
    static void setMainLoop(std::function<int()> loop);

private:
    double m_dAnimationInterval = 1.0 / 60.0;
};

}  // namespace fw
