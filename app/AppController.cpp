#include "AppController.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "CCApplication.h"
#include "CCBMFontConfiguration.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCTextureCache.h"
#include "EAGLView.h"
#include "PanelLoader.h"

namespace {

std::string executableFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    std::string path(buffer.data(), size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

AppController::AppController(fw::MainLoop::Options loop) : _loop(std::move(loop)) {}

AppController::~AppController() {
    // Purging ends the director and releases the scene while the view and its context still exist;
    // the caches go with it, so nothing the frames loaded outlives the window.
    fw::CCDirector::purgeSharedDirector();
    fw::CCBMFontConfiguration::purgeCachedData();
    fw::CCTextureCache::purgeSharedTextureCache();
    if (fw::CCEGLView::sharedOpenGLView() == _glView.get()) fw::CCEGLView::setSharedOpenGLView(nullptr);
}

std::string AppController::resourceRoot() {
    if (const char* root = std::getenv("RZ4_RESOURCES"); root && *root) return root;
    const std::string here = executableFolder();
    for (const std::string& candidate : {here + "/resources", here + "/../resources"})
        if (access((candidate + "/medium").c_str(), R_OK) == 0) return candidate;
    return here + "/resources";
}

int AppController::applicationDidFinishLaunching() {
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
    loader->frameSize = fw::CCSize(kWindowWidth * scale, kWindowHeight * scale);

    fw::CCEGLView::setSharedOpenGLView(_glView.get());
    fw::CCDirector::sharedDirector()->setRenderer(&_glView->renderer());
    fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(resourceRoot());
    fw::MainLoop::install(*_glView, _loop);
    return fw::CCApplication::sharedApplication()->run();
}
