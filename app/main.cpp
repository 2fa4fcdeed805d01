// rz4control: opens the window and runs the application.
//
//   rz4control [--frames N --screenshot FILE]
//
// With --frames it draws N frames, writes the last one to FILE as a PNG when asked, and exits 0.
// Resources are found under $RZ4_RESOURCES, else in "resources" beside the executable or one level
// up (the build tree keeps them at its top).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CCApplication.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "EAGLView.h"
#include "MainLoop.h"

namespace {

std::string executableFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    std::string path(buffer.data(), size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string resourceRoot() {
    if (const char* root = std::getenv("RZ4_RESOURCES"); root && *root) return root;
    const std::string here = executableFolder();
    for (const std::string& candidate : {here + "/resources", here + "/../resources"})
        if (access((candidate + "/medium").c_str(), R_OK) == 0) return candidate;
    return here + "/resources";
}

// Until the application's own scene exists, the window shows the background.
class StartupApplication : public fw::CCApplication {
public:
    explicit StartupApplication(fw::EAGLView& view) : view_(view) {}

    bool applicationDidFinishLaunching() override {
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        director->setOpenGLView(&view_);
        director->setRenderer(&view_.renderer());
        view_.setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCFileUtils* files = fw::CCFileUtils::sharedFileUtils();
        files->setResourceRootPath(resourceRoot());
        files->setSearchPaths({"medium", "data"});
        director->setAnimationInterval(double(1.f / 30.f));

        fw::CCScene* scene = fw::CCScene::create();
        if (fw::CCSprite* background = fw::CCSprite::create("MainScene/BG.png")) {
            background->setAnchorPoint(fw::CCPoint(0.f, 0.f));
            scene->addChild(background);
        }
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { fw::CCDirector::sharedDirector()->stopAnimation(); }
    void applicationWillEnterForeground() override { fw::CCDirector::sharedDirector()->startAnimation(); }

private:
    fw::EAGLView& view_;
};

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
        fw::EAGLView view;
        fw::CCEGLView::setSharedOpenGLView(&view);
        StartupApplication application(view);
        fw::MainLoop::install(view, loop);
        const int code = application.run();
        fw::CCDirector::purgeSharedDirector();
        fw::CCEGLView::setSharedOpenGLView(nullptr);
        return code;
    } catch (const std::exception& e) {
        std::cerr << "rz4control: " << e.what() << '\n';
        return 1;
    }
}
