// Shared set-up of the shell's overlay tests: a fresh director drawing into a recording renderer
// with a running scene, a finger that touches at view points (origin top-left, y down), images and
// bitmap fonts made in a private folder, and a unit connection driven through the link's test seam.
#pragma once

#include "tests/support/OfflineConsoleDevice.h"
#include "tests/support/StageTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "core/values/KivString.h"
#include "framework/model/cocos-ext.h"
#include "framework/model/cocos2d.h"
#include "link/ControllerManager.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"

namespace shelltest {

using testsupport::kFrame;
using TempDir = testsupport::TempDir;

/// A connection that never opens a socket: started, it only subscribes its mirrors. The test reads
/// what it would write and feeds it the unit's lines.
using rz4test::OfflineConsoleDevice;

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

/// A layer that claims every touch at its priority: by default the menu bar's, ahead of the screens.
class Catcher : public fw::CCLayer {
public:
    static constexpr int kMenuBarPriority = -50;
    static constexpr int kScreenPriority = 2;

    static Catcher* create(int priority = kMenuBarPriority) {
        Catcher* layer = new Catcher();
        layer->priority = priority;
        layer->init();
        layer->autorelease();
        layer->setTouchEnabled(true);
        return layer;
    }
    bool ccTouchBegan(fw::CCTouch*, fw::CCEvent*) override {
        ++touches;
        return true;
    }
    void registerWithTouchDispatcher() override {
        fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, priority, true);
    }
    int touches = 0;
    int priority = kMenuBarPriority;
};

/// Base fixture: a running scene of 1024 x 768 points, a finger at view points (origin top-left,
/// y down), and a folder for assets, which is the search path.
class OverlayTest : public testsupport::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
    }

    /// Steps whole frames until `seconds` have passed.
    void run(float seconds) {
        const int frames = int(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) step();
    }

    void down(float x, float y) { touchDown(x, y); }
    void move(float x, float y) { touchMove(x, y); }
    void up(float x, float y) { touchUp(x, y); }
    void tap(float x, float y) {
        down(x, y);
        up(x, y);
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
};

}  // namespace shelltest
