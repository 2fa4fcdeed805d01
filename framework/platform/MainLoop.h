// MainLoop: the desktop run loop of the framework.
//
// Each tick: the director's step (scheduler, actions, draw and swap), then the input that arrived
// since the last tick, then a wait until the next tick at the director's animation interval. While
// the animation is stopped (window minimised) it only waits for events. It returns when the window
// closes or the director ends. With a frame count it runs that many frames as fast as it can, each
// one animation interval long, writes the last one as a PNG when asked, ends the director and
// returns. Main thread only.
#pragma once

#include <string>

namespace fw {

class EAGLView;

class MainLoop {
public:
    struct Options {
        int frames = 0;          ///< 0: run until the window closes
        std::string screenshot;  ///< PNG of the last frame, with frames > 0
    };

    MainLoop(EAGLView& view, Options options);

    /// Runs until the end; 0, or 1 when the screenshot could not be written.
    int run();
    /// Makes CCApplication::run() continue with this loop after launching.
    static void install(EAGLView& view, Options options);

private:
    int finish(int code);

    EAGLView& view_;
    Options options_;
};

}  // namespace fw
