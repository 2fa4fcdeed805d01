// SdlWindow: the one application window and its OpenGL context, through SDL2.
//
// Opens a window that cannot be resized, with an OpenGL 2.1 compatibility context (OpenGL ES 2 when
// the driver offers no desktop GL), double-buffered, and makes the context current. The drawable may
// hold more pixels than the window has points (high-density screens). SDL_VIDEODRIVER=offscreen
// runs it with no display server; without a driver named there it needs a reachable display, and
// never falls back to an invisible one. Main thread only; one window at a time.
#pragma once

#include <string>

union SDL_Event;
struct SDL_Window;

namespace fw {

class SdlWindow {
public:
    struct Options {
        std::string title = "RZ4 Control";
        int width = 1024;  ///< points
        int height = 768;  ///< points
        bool hidden = false;
    };

    /// Opens the window and makes its context current; throws std::runtime_error with SDL's reason,
    /// or with one beginning "no display: " when no display can be reached.
    explicit SdlWindow(const Options& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// The GL entry point of that name in the current context, or null (for GLRenderer).
    static void* procAddress(const char* name);

    // --- Size ---
    int width() const;           ///< points
    int height() const;          ///< points
    int drawableWidth() const;   ///< pixels
    int drawableHeight() const;  ///< pixels

    // --- Frames and events ---
    /// Shows the frame just drawn.
    void swap();
    /// Takes the next pending event, if any.
    bool pollEvent(SDL_Event& event);
    /// Takes the window off the screen (the director ended); the context stays usable.
    void hide();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace fw
