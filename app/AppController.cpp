/*
 * Finds the resource folder, opens the window and wires the view into the framework, then hands
 * control to the shared application's run loop. Launching leaves the frame size and layout in the
 * shared PanelLoader, where AppDelegate reads them to choose the design resolution, so everything
 * it depends on is set before run(). The destructor takes the wiring apart in the opposite
 * direction, while the view still exists.
 */
#include "app/AppController.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "controls/panel/PanelLoader.h"
#include "framework/model/nodes/CCBMFontConfiguration.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/model/runtime/CCApplication.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/platform/EAGLView.h"

namespace {

// On a folder, X_OK asks for the right to reach the entries inside it and R_OK for the right to
// list them; both folders must grant both.
bool holdsResources(const std::string& root) {
    return access((root + "/medium").c_str(), R_OK | X_OK) == 0 &&
           access((root + "/data").c_str(), R_OK | X_OK) == 0;
}

std::string executableFolder() {
    std::vector<char> buffer(4096);
    // readlink() writes no terminating zero, so the path is built from the returned length. An
    // error or an empty result falls back to the current folder.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    std::string path(buffer.data(), size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

AppController::AppController(fw::MainLoop::Options loop) : _loop(std::move(loop)) {}

AppController::~AppController() {
    // The presenter is detached before it is destroyed, so TransferProgress never holds a pointer
    // to a dead object.
    TransferProgress::setPresenter(nullptr);
    _transferPresenter.reset();
    // Purging ends the director and releases the scene while the view and its context still exist;
    // the caches go with it, so nothing the frames loaded outlives the window.
    fw::CCDirector::purgeSharedDirector();
    fw::CCBMFontConfiguration::purgeCachedData();
    fw::CCTextureCache::purgeSharedTextureCache();
    // Cleared only when the shared view is still this one. The view itself goes after this body,
    // when the members are destroyed.
    if (fw::CCEGLView::sharedOpenGLView() == _glView.get()) fw::CCEGLView::setSharedOpenGLView(nullptr);
}

std::string AppController::resourceRoot() {
    // An empty variable counts as unset. A set one is final: if its folders are missing this
    // throws instead of trying the places below.
    if (const char* root = std::getenv("RZ4_RESOURCES"); root && *root) {
        if (!holdsResources(root))
            throw std::runtime_error(std::string("no resources in RZ4_RESOURCES=") + root +
                                     " (it needs the folders \"medium\" and \"data\")");
        return root;
    }
    const std::filesystem::path here = executableFolder();
    std::string looked;
    // Tried in order, the first match wins. For an executable in /opt/x/bin the candidates are
    // /opt/x/bin/resources, /opt/x/resources and /opt/x/share/rz4control.
    for (const char* relative : {"resources", "../resources", "../share/rz4control"}) {
        const std::string candidate = (here / relative).lexically_normal().string();
        if (holdsResources(candidate)) return candidate;
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    throw std::runtime_error("no resources found in " + looked +
                             "; set RZ4_RESOURCES to the folder that holds \"medium\" and \"data\"");
}

int AppController::applicationDidFinishLaunching() {
    // A missing resource root would only show as an empty window.
    const std::string resources = resourceRoot();
    fw::SdlWindow::Options window;
    window.title = "RZ4 Control";
    window.width = int(kWindowWidth);
    window.height = int(kWindowHeight);
    _glView = std::make_unique<fw::EAGLView>(window);

    // A high-density screen gives more pixels per point; the design resolution stays in points.
    const float scale = _glView->window().width() > 0
                            ? float(_glView->window().drawableWidth()) / float(_glView->window().width())
                            : 1.f;
    PanelLoader* loader = PanelLoader::getInstance();
    loader->layout = 1;
    // With 2048 drawable pixels across the 1024-point window, scale is 2 and the frame is 2048 x
    // 1536.
    loader->frameSize = fw::CCSize(kWindowWidth * scale, kWindowHeight * scale);

    fw::CCEGLView::setSharedOpenGLView(_glView.get());
    fw::CCDirector::sharedDirector()->setRenderer(&_glView->renderer());
    fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(resources);
    _transferPresenter = std::make_unique<TransferPresenter>(*_glView);
    TransferProgress::setPresenter(_transferPresenter.get());
    fw::MainLoop::install(*_glView, _loop);
    return fw::CCApplication::sharedApplication()->run();
}
