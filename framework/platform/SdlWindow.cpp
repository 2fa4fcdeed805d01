#include "framework/platform/SdlWindow.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <stdexcept>
#include <string>

#include "framework/platform/AddressSanitizer.h"

namespace fw {

namespace {

#if defined(FW_ADDRESS_SANITIZER)
// Sanitized builds keep every module loaded so far (the GL driver among them) mapped until the
// process ends: the leak report at exit can then name the driver's modules, which the suppressions
// under tests/ match, instead of showing addresses of unloaded code.
void pinLoadedModules() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

void requestContext(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

bool isSet(const char* name) {
    const char* value = SDL_getenv(name);
    return value && *value;
}

// SDL falls back to its offscreen driver when no display server answers, and the window would then
// run where nobody can see it. Unless a driver is asked for by name in SDL_VIDEODRIVER, only the
// drivers of the displays the session names are tried; that also keeps the probes of other
// drivers from complaining on standard error. The drivers to try, or the reason there are none.
struct DisplayDrivers {
    std::string drivers;  ///< for SDL_HINT_VIDEODRIVER; empty: SDL's own choice
    std::string problem;  ///< set when no display is named
};

DisplayDrivers displayDrivers() {
    if (isSet("SDL_VIDEODRIVER")) return {};
    std::string drivers;
    if (isSet("DISPLAY")) drivers = "x11";
    if (isSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) return {{}, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"};
    return {drivers, {}};
}

std::string unreachableDisplay() {
    std::string names;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!isSet(variable)) continue;
        names += std::string(names.empty() ? "" : " or ") + "\"" + SDL_getenv(variable) + "\"";
    }
    return "no display: cannot connect to display " + names;
}

}  // namespace

SdlWindow::SdlWindow(const Options& options) {
    const DisplayDrivers display = displayDrivers();
    if (!display.problem.empty()) throw std::runtime_error(display.problem);
    if (!display.drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, display.drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (!display.drivers.empty()) throw std::runtime_error(unreachableDisplay());
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                   (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    for (bool es : {false, true}) {
        requestContext(es);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
        if (!window_) continue;
        context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open the window: " + reason);
    }
    SDL_GL_MakeCurrent(window_, context_);
#if defined(FW_ADDRESS_SANITIZER)
    pinLoadedModules();
#endif
    // The run loop paces frames itself; waiting for the display as well would halve the rate.
    SDL_GL_SetSwapInterval(0);
    SDL_StartTextInput();
}

SdlWindow::~SdlWindow() {
    SDL_StopTextInput();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* SdlWindow::procAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

int SdlWindow::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlWindow::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

int SdlWindow::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlWindow::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

bool SdlWindow::pollEvent(SDL_Event& event) {
    return SDL_PollEvent(&event) == 1;
}

void SdlWindow::hide() {
    SDL_HideWindow(window_);
}

}  // namespace fw
