// Shared set-up of the shell's overlay tests: a fresh director drawing into a recording renderer
// with a running scene, a finger that touches at view points (origin top-left, y down), images and
// bitmap fonts made in a private folder, and a unit connection driven through the link's test seam.
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControlServices.h"
#include "ControllerManager.h"
#include "KivString.h"
#include "NetPath.h"
#include "TarnhollowConsoleDevice.h"
#include "cocos-ext.h"
#include "cocos2d.h"

namespace shelltest {

constexpr float kFrame = 1.f / 30.f;

using TempDir = testsupport::TempDir;

/// A connection that never opens a socket: started, it only subscribes its mirrors. The test reads
/// what it would write and feeds it the unit's lines.
class OfflineConsoleDevice : public Tarnhollow::TarnhollowConsoleDevice {
public:
    OfflineConsoleDevice(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& node)
        : TarnhollowConsoleDevice(manager, node, "19272") {}
    void start() override { resubscribeAll(); }
};

/// The application's one manager, connected through an offline device to the unit at `address`,
/// which becomes the connected unit. Each test takes its own address, so connections made by other
/// tests in the same process never answer for it.
class OfflineUnit {
public:
    explicit OfflineUnit(std::string const& address) {
        ControlServices::_deviceDefinition.address = address;
        manager().workCallback = [] {};
        manager().setConnectionFactory(
            [this](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
                device_ = std::make_shared<OfflineConsoleDevice>(m, node);
                return device_;
            });
    }
    /// Later connections are offline too, and no longer reach this object.
    ~OfflineUnit() {
        manager().setConnectionFactory([](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
            return std::make_shared<OfflineConsoleDevice>(m, node);
        });
    }

    static Tarnhollow::ControllerManager& manager() { return *ControlServices::getCtrlMgr(); }

    /// Takes every line waiting to be written, LF removed.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        OV4::KivString line;
        while (device_ && device_->popOutputLine(line)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            out.push_back(text);
        }
        return out;
    }
    /// Feeds lines as the input thread would, then runs the frame's processing.
    void receive(std::vector<std::string> const& lines) {
        for (const auto& l : lines) device_->pushReceivedLine(l + "\n");
        manager().process();
    }
    bool connected() const { return device_ != nullptr; }

private:
    std::shared_ptr<OfflineConsoleDevice> device_;
};

/// Base fixture: a running scene of 1024 x 768 points, a finger, and a folder for assets.
class OverlayTest : public ::testing::Test {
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
    /// Steps whole frames until `seconds` have passed.
    void run(float seconds) {
        const int frames = int(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) step();
    }

    // --- The finger, at view points (origin top-left, y down) ---
    void down(float x, float y) {
        if (touch) touch->release();
        touch = new fw::CCTouch();
        touch->setTouchInfo(++touchId, x, y);
        send(&fw::CCTouchDispatcher::touchesBegan);
    }
    void move(float x, float y) {
        touch->setTouchInfo(touchId, x, y);
        send(&fw::CCTouchDispatcher::touchesMoved);
    }
    void up(float x, float y) {
        touch->setTouchInfo(touchId, x, y);
        send(&fw::CCTouchDispatcher::touchesEnded);
    }
    void tap(float x, float y) {
        down(x, y);
        up(x, y);
    }

    // --- Assets ---
    /// An opaque PNG of the given size under the search path; returns its name.
    std::string image(const std::string& name, int width, int height) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {255, 255, 255, 255});
        fw::CCImage png;
        EXPECT_TRUE(png.initWithRGBA(pixels, width, height));
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        EXPECT_TRUE(png.saveToFile(dir.file(name)));
        return name;
    }
    /// A bitmap font under the search path in which every printable ASCII character and the
    /// two-byte "é" advance 10 points, with lines 20 points high.
    std::string font(const std::string& name) {
        const std::string page = std::filesystem::path(name).stem().string() + ".png";
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        std::ofstream out(dir.file(name));
        out << "info face=\"Test\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
               "aa=1 padding=0,0,0,0 spacing=1,1\n"
            << "common lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1 packed=0\n"
            << "page id=0 file=\"" << page << "\"\n"
            << "chars count=96\n";
        auto glyph = [&](int id) {
            out << "char id=" << id << " x=0 y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=10 page=0 "
                << "chnl=15\n";
        };
        for (int id = 32; id < 127; ++id) glyph(id);
        glyph(0xE9);
        out.close();
        image(std::filesystem::path(name).parent_path().empty()
                  ? page
                  : (std::filesystem::path(name).parent_path() / page).string(),
              16, 16);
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

}  // namespace shelltest
