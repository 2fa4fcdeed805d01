/*
 * Drives the program turn by turn: step the director by the time passed, hand the view's input on,
 * then sleep off the rest of the frame interval. A run limited to a number of frames uses the
 * nominal interval instead of the clock and does not wait while animating, so its steps do not
 * depend on the machine's speed.
 */
#include "framework/platform/MainLoop.h"

#include <SDL2/SDL_timer.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "framework/model/base/CCLog.h"
#include "framework/model/runtime/CCApplication.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/platform/EAGLView.h"

namespace fw {

namespace {

using Clock = std::chrono::steady_clock;

// A frame longer than this (a debugger stop, a suspended machine) advances the scene by this much
// only, so timers and actions do not jump.
constexpr double kLongestStep = 0.25;

}  // namespace

MainLoop::MainLoop(EAGLView& view, Options options) : view_(view), options_(std::move(options)) {}

// The stored function holds the view by reference and the options by copy, so the view must
// outlive the application's use of it.
void MainLoop::install(EAGLView& view, Options options) {
    CCApplication::setMainLoop([&view, options] { return MainLoop(view, options).run(); });
}

int MainLoop::run() {
    CCDirector* director = CCDirector::sharedDirector();
    const bool counted = options_.frames > 0;
    const unsigned int firstFrame = director->getTotalFrames();
    Clock::time_point last = Clock::now();

    while (!view_.isClosed() && !director->isEnded()) {
        const double interval = std::max(1e-3, director->getAnimationInterval());
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        // At an interval of 1/60 s, a 3 s stall advances the scene by 0.25 s; a counted run
        // advances by 1/60 s regardless.
        const double dt = counted ? interval : std::clamp(elapsed, 0.0, kLongestStep);

        const unsigned int drawn = director->getTotalFrames() - firstFrame;
        // With frames = 10, the capture is requested when 9 are drawn, just before the step meant
        // to draw the tenth.
        const bool lastFrame = counted && drawn + 1 == unsigned(options_.frames);
        if (lastFrame && !options_.screenshot.empty()) view_.captureNextFrame();
        director->step(float(dt));
        if (counted && director->getTotalFrames() - firstFrame >= unsigned(options_.frames)) {
            int code = 0;
            if (!options_.screenshot.empty()) {
                try {
                    view_.capturedFrame().savePng(options_.screenshot);
                } catch (const std::exception& e) {
                    CCLog("screenshot: %s", e.what());
                    code = 1;
                }
            }
            return finish(code);
        }

        for (const InputEvent& input : view_.pollInput()) view_.dispatch(input);
        if (view_.isClosed()) break;

        if (!director->isAnimating()) {
            SDL_Delay(Uint32(interval * 1000.0));
        } else if (!counted) {
            // With 16.6 ms per frame and 5 ms spent, this sleeps 11 ms, the fraction being cut
            // off.
            const double spent = std::chrono::duration<double>(Clock::now() - now).count();
            if (spent < interval) SDL_Delay(Uint32((interval - spent) * 1000.0));
        }
    }
    return finish(0);
}

int MainLoop::finish(int code) {
    // Ending the director exits the running scene and releases it before the window goes.
    CCDirector* director = CCDirector::sharedDirector();
    // The loop makes no more steps, so one of zero length follows end() here.
    if (!director->isEnded()) {
        director->end();
        director->step(0.f);
    }
    return code;
}

}  // namespace fw
