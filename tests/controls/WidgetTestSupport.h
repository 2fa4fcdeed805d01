// Shared set-up of the widget tests: a fresh director drawing into a recording renderer with a
// running scene, a finger that touches at world points, images in a private folder, and a
// recorder of widget events.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cocos-ext.h"
#include "cocos2d.h"

namespace widgettest {

constexpr float kFrame = 1.f / 30.f;

using TempDir = testsupport::TempDir;

/// Logs every event a widget reports, as "<name>:<flag>".
class EventLog : public fw::CCObject {
public:
    void onEvent(fw::CCObject* sender, unsigned int flag) {
        entries.push_back(nameOf(sender) + ":" + std::to_string(flag));
    }
    void onOther(fw::CCObject* sender, unsigned int flag) {
        entries.push_back("other " + nameOf(sender) + ":" + std::to_string(flag));
    }
    void name(fw::CCObject* sender, std::string const& name) { names.emplace_back(sender, name); }
    std::vector<std::string> entries;

private:
    std::string nameOf(fw::CCObject* sender) const {
        for (const auto& n : names)
            if (n.first == sender) return n.second;
        return "?";
    }
    std::vector<std::pair<fw::CCObject*, std::string>> names;
};

/// Base fixture: a running scene, a finger and a folder for images.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector::sharedDirector()->setRenderer(&renderer);
        fw::CCEGLView::sharedOpenGLView()->setFrameSize(1024.f, 768.f);
        fw::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
        fw::ccDrawInit();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
        scene = fw::CCScene::create();
        fw::CCDirector::sharedDirector()->runWithScene(scene);
        step();
    }
    void TearDown() override {
        if (touch) touch->release();
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCTextureCache::purgeSharedTextureCache();
        fw::CCBMFontConfiguration::purgeCachedData();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({});
    }

    void step(float dt = kFrame) { fw::CCDirector::sharedDirector()->step(dt); }
    /// Steps frames until seconds have passed.
    void run(float seconds) {
        for (float t = 0.f; t < seconds; t += kFrame) step();
    }

    // --- The finger, at world points (y up) ---
    void down(float x, float y) {
        if (touch) touch->release();
        touch = new fw::CCTouch();
        touch->setTouchInfo(++touchId, x, 768.f - y);
        send(&fw::CCTouchDispatcher::touchesBegan);
    }
    void move(float x, float y) {
        touch->setTouchInfo(touchId, x, 768.f - y);
        send(&fw::CCTouchDispatcher::touchesMoved);
    }
    void up(float x, float y) {
        touch->setTouchInfo(touchId, x, 768.f - y);
        send(&fw::CCTouchDispatcher::touchesEnded);
    }
    void tap(float x, float y) {
        down(x, y);
        up(x, y);
    }

    /// An opaque PNG of the given size in the search path; returns its file name.
    std::string image(const std::string& name, int width, int height) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {255, 255, 255, 255});
        fw::CCImage png;
        EXPECT_TRUE(png.initWithRGBA(pixels, width, height));
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        EXPECT_TRUE(png.saveToFile(dir.file(name)));
        return name;
    }

    fw::RecordingRenderer renderer;
    fw::CCScene* scene = nullptr;
    fw::CCTouch* touch = nullptr;
    int touchId = 0;
    TempDir dir;

private:
    void send(void (fw::CCTouchDispatcher::*phase)(fw::CCSet*, fw::CCEvent*)) {
        fw::CCSet* set = new fw::CCSet();
        set->addObject(touch);
        (fw::CCDirector::sharedDirector()->getTouchDispatcher()->*phase)(set, nullptr);
        set->release();
    }
};

}  // namespace widgettest
