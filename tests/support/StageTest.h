// Base fixtures of the tests that put nodes on stage: a fresh director per test drawing into a
// recording renderer on a 1024 x 768 view, and, on top of it, a running scene with a finger and a
// private folder for images.
#pragma once

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/model/cocos2d.h"

namespace testsupport {

constexpr float kFrame = 1.f / 30.f;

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

/// Every test starts with a new director drawing into `renderer`; files are found nowhere until the
/// test says where.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector::sharedDirector()->setRenderer(&renderer);
        fw::CCEGLView::sharedOpenGLView()->setFrameSize(1024.f, 768.f);
        fw::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
        fw::ccDrawInit();
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCTextureCache::purgeSharedTextureCache();
        fw::CCBMFontConfiguration::purgeCachedData();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({});
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath("");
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

/// A running scene, a finger and a private folder.
class StageTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        scene = runScene();
    }
    void TearDown() override {
        if (touch) touch->release();
        touch = nullptr;
        DirectorTest::TearDown();
    }

    fw::CCTouchDispatcher* dispatcher() { return fw::CCDirector::sharedDirector()->getTouchDispatcher(); }

    // --- The finger, at world points (y up) ---
    void down(float x, float y) { touchDown(x, 768.f - y); }
    void move(float x, float y) { touchMove(x, 768.f - y); }
    void up(float x, float y) { touchUp(x, 768.f - y); }
    void tap(float x, float y) {
        down(x, y);
        up(x, y);
    }
    void cancel() { send(&fw::CCTouchDispatcher::touchesCancelled); }

    // --- The same finger, at view points (origin top-left, y down) ---
    void touchDown(float x, float y) {
        if (touch) touch->release();
        touch = new fw::CCTouch();
        touch->setTouchInfo(++touchId, x, y);
        send(&fw::CCTouchDispatcher::touchesBegan);
    }
    void touchMove(float x, float y) {
        touch->setTouchInfo(touchId, x, y);
        send(&fw::CCTouchDispatcher::touchesMoved);
    }
    void touchUp(float x, float y) {
        touch->setTouchInfo(touchId, x, y);
        send(&fw::CCTouchDispatcher::touchesEnded);
    }

    /// An opaque white PNG of the given size in the private folder; returns its name there.
    std::string image(const std::string& name, int width, int height) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        writePng(dir.file(name), width, height, fw::ccc4(255, 255, 255, 255));
        return name;
    }

    fw::CCScene* scene = nullptr;
    fw::CCTouch* touch = nullptr;
    int touchId = 0;
    TempDir dir;

private:
    void send(void (fw::CCTouchDispatcher::*phase)(fw::CCSet*, fw::CCEvent*)) {
        fw::CCSet* set = fw::CCSet::create();
        set->addObject(touch);
        (dispatcher()->*phase)(set, nullptr);
    }
};

}  // namespace testsupport
