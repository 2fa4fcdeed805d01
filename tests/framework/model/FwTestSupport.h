// Shared set-up of the framework model tests: a fresh director with a recording renderer per test,
// a private temporary folder, and small helpers to drive frames and make images.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cocos2d.h"

namespace fwtest {

constexpr float kFrame = 1.f / 30.f;

/// Base fixture: every test starts with a new director drawing into `renderer`.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector::sharedDirector()->setRenderer(&renderer);
        fw::CCEGLView::sharedOpenGLView()->setFrameSize(1024.f, 768.f);
        fw::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::ccDrawInit();
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCTextureCache::purgeSharedTextureCache();
        fw::CCBMFontConfiguration::purgeCachedData();
    }

    /// Runs a new scene and the first frame; returns the scene.
    fw::CCScene* runScene() {
        fw::CCScene* scene = fw::CCScene::create();
        fw::CCDirector::sharedDirector()->runWithScene(scene);
        step();
        return scene;
    }
    void step(float dt = kFrame) { fw::CCDirector::sharedDirector()->step(dt); }

    fw::RecordingRenderer renderer;
};

using TempDir = testsupport::TempDir;

/// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

/// Writes a width x height RGBA PNG filled with one colour; returns its path.
inline std::string writePng(const std::string& path, int width, int height, fw::ccColor4B color) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
    fw::CCImage image;
    EXPECT_TRUE(image.initWithRGBA(pixels, width, height));
    EXPECT_TRUE(image.saveToFile(path));
    return path;
}

}  // namespace fwtest
