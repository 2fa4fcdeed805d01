// rz4control: opens the window and runs the application.
//
//   rz4control [--frames N --screenshot FILE]
//
// With --frames it draws N frames, writes the last one to FILE as a PNG when asked, and exits 0.
// Resources are found under $RZ4_RESOURCES, else in "resources" beside the executable or one level
// up (the build tree keeps them at its top).
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "AppController.h"
#include "AppDelegate.h"
#include "AppServices.h"

// The framework's shared application, made before main runs.
static AppDelegate s_sharedApplication;

namespace {

int usage() {
    std::cerr << "usage: rz4control [--frames N --screenshot FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fw::MainLoop::Options loop;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            loop.frames = std::atoi(argv[++i]);
            if (loop.frames <= 0) return usage();
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            loop.screenshot = argv[++i];
        } else {
            return usage();
        }
    }
    if (!loop.screenshot.empty() && loop.frames == 0) return usage();

    try {
        AppServices::install();
        AppController controller(loop);
        return controller.applicationDidFinishLaunching();
    } catch (const std::exception& e) {
        std::cerr << "rz4control: " << e.what() << '\n';
        return 1;
    }
}
