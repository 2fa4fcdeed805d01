/*
 * Registers the one application object for its lifetime; run() launches it, then hands control to
 * the loop that setMainLoop() stored.
 */
#include "framework/model/runtime/CCApplication.h"

namespace fw {

namespace {

CCApplication* s_sharedApplication = nullptr;

// A function-local static, so it is built on first use whatever the order of static
// initialisation.
std::function<int()>& mainLoop() {
    static std::function<int()> loop;
    return loop;
}

}  // namespace

CCApplication::CCApplication() {
    assert(!s_sharedApplication && "only one CCApplication may exist");
    s_sharedApplication = this;
}

CCApplication::~CCApplication() {
    if (s_sharedApplication == this) s_sharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() {
    return s_sharedApplication;
}

int CCApplication::run() {
    if (!applicationDidFinishLaunching()) return 0;
    return mainLoop() ? mainLoop()() : 0;
}

void CCApplication::setMainLoop(std::function<int()> loop) {
    mainLoop() = std::move(loop);
}

}  // namespace fw
