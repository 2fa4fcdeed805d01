// Shared set-up of the discovery and home screen tests: a fresh director drawing into a recording
// renderer with the resource root the build lays out (the shipped panels, images and fonts), the
// discovery's networks restricted to loopback, and unit connections the test scripts: their login
// status is set by the test and their lines are fed and drained through the link's I/O seam.
#pragma once

#include "tests/support/OfflineConsoleDevice.h"
#include "tests/support/StageTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/panel/PanelLoader.h"
#include "framework/model/cocos2d.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCScene.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/render/RecordingRenderer.h"
#include "link/ControllerManager.h"
#include "link/DeviceInfo.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"
#include "shell/discovery/NetworkInterfaces.h"

namespace screentest {

using Lines = std::vector<std::string>;

/// A connection that never opens a socket and reports the login status the test gives it.
class ScriptedUnit : public rz4test::OfflineConsoleDevice {
public:
    ScriptedUnit(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& node)
        : OfflineConsoleDevice(manager, node) {}
    void stop() override {
        stopped = true;
        TarnhollowConsoleDevice::stop();
    }
    int getStatus() const override { return status; }
    int getConnectFailure() const override { return connectFailure; }
    bool isConnected() const override { return status == STATUS_LOGGED_IN && !stopped; }

    std::string password() const {
        OV4::KivString user, password;
        getUserAndPassword(user, password);
        return user + "/" + password;
    }
    /// Takes every line waiting to be written, LF removed.
    Lines sent() {
        Lines out;
        OV4::KivString line;
        while (popOutputLine(line)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            out.push_back(text);
        }
        return out;
    }

    std::atomic<int> status{STATUS_NOT_LOGGED_IN};
    std::atomic<int> connectFailure{CONNECT_NO_FAILURE};
    std::atomic<bool> stopped{false};
};

/// The application's one manager, making scripted connections that the test can find.
class ScriptedUnits {
public:
    ScriptedUnits() {
        manager().workCallback = [] {};
        manager().setConnectionFactory(
            [this](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& key) {
                auto unit = std::make_shared<ScriptedUnit>(m, key);
                unit->status = nextStatus;
                made.push_back(unit);
                return unit;
            });
    }
    /// Drops every connection and makes the manager's connections real again.
    ~ScriptedUnits() {
        manager().reset();
        manager().setConnectionFactory([](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& key) {
            return std::make_shared<Tarnhollow::TarnhollowConsoleDevice>(m, key, "19272");
        });
    }
    static Tarnhollow::ControllerManager& manager() { return *ControlServices::getCtrlMgr(); }

    /// The latest connection made to `address`; null when none was.
    ScriptedUnit* latest(std::string const& address) const {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if ((*it)->getHost() == address) return it->get();
        return nullptr;
    }
    /// Connections not stopped since they were made.
    int live() const {
        int count = 0;
        for (auto const& unit : made) count += unit->stopped ? 0 : 1;
        return count;
    }
    /// Feeds lines to a connection as its reader would, then runs a frame's processing.
    void receive(ScriptedUnit& unit, Lines const& lines) {
        for (auto const& line : lines) unit.pushReceivedLine(line + "\n");
        manager().process();
    }

    int nextStatus = Tarnhollow::DeviceInfo::STATUS_NOT_LOGGED_IN;
    std::vector<std::shared_ptr<ScriptedUnit>> made;
};

/// Base fixture: a running plain scene with the built resources and loopback-only networks.
class ScreenTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(std::string(RZ4_BINARY_DIR) + "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
        PanelLoader::getInstance()->layout = 1;
        NetworkInterfaces::setSource(NetworkInterfaces::fixed({{"127.0.0.1", "255.255.255.255"}}));
        scene = runScene();
    }
    void TearDown() override {
        for (fw::CCTouch* t : touches) t->release();
        DirectorTest::TearDown();
        NetworkInterfaces::setSource({});
        ControlServices::_deviceDefinition = DeviceDefinition();
    }

    /// A touch at view points (origin top-left, y down) of a point given in design points.
    fw::CCTouch* touchAt(float x, float y) {
        auto* touch = new fw::CCTouch();
        touch->setTouchInfo(int(touches.size()) + 1, x, 768.f - y);
        touches.push_back(touch);
        return touch;
    }

    fw::CCScene* scene = nullptr;
    std::vector<fw::CCTouch*> touches;
};

}  // namespace screentest
