// Shared set-up of the main scene's tests: a director drawing into a recording renderer with a
// running MainScene, screens that record their lifecycle registered for every id, stand-ins for the
// file-manager and firmware services, and a unit whose connection state the test decides.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/panel/PanelLoader.h"
#include "core/OV4Exception.h"
#include "framework/model/cocos2d.h"
#include "link/ControllerManager.h"
#include "link/NetPath.h"
#include "link/TarnhollowConsoleDevice.h"
#include "shell/ControlLayer.h"
#include "shell/FileManagerService.h"
#include "shell/FirmwareService.h"
#include "shell/MainScene.h"
#include "shell/ScreenTable.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/MainSceneTestAccess.h"
#include "tests/support/OfflineConsoleDevice.h"

namespace scenetest {

/// What the test screens did, in order, and how many are alive.
struct ScreenLog {
    std::vector<std::string> events;
    int alive = 0;
    int created = 0;
    int resubscribed = 0;
};

/// Where a test screen fails, when it does.
enum class Failure { None, Load, Subscribe };

/// A screen without panel file that logs its lifecycle as "<hook> <id>" ("load" adds the panel
/// index and wizard sub-state the scene set before loading it).
class TestScreen : public ControlLayer {
public:
    static TestScreen* create(int id, ScreenLog& log, Failure failure = Failure::None) {
        auto* screen = new TestScreen(id, log, failure);
        if (!screen->init()) {
            delete screen;
            return nullptr;
        }
        screen->autorelease();
        return screen;
    }
    ~TestScreen() override { --_log.alive; }

    int id() const { return _id; }
    /// The place of this screen in the order of making, from 1: tells a rebuilt screen from the one
    /// it replaced, whose address the new one may reuse.
    int serial() const { return _serial; }
    void resubscribe() override {
        ++_log.resubscribed;
        ControlLayer::resubscribe();
    }

protected:
    void onLoad() override {
        ScreenHost const* scene = ScreenHost::current();
        _log.events.push_back("load " + std::to_string(_id) + " panel " +
                              std::to_string(scene->getCurrentPanelIndex()) + " wizard " +
                              std::to_string(scene->getCurrentWizardState()));
        if (_failure == Failure::Load) throw OV4::OV4Exception("Unknown PEQ layer menu sub state");
    }
    void onSubscribe() override {
        _log.events.push_back("subscribe " + std::to_string(_id));
        if (_failure == Failure::Subscribe)
            throw OV4::OV4Exception("Supplied SV doesn't exist for subscription");
    }
    void onUnsubscribe() override { _log.events.push_back("unsubscribe " + std::to_string(_id)); }
    void onUnload() override { _log.events.push_back("unload " + std::to_string(_id)); }

private:
    TestScreen(int id, ScreenLog& log, Failure failure) : _id(id), _log(log), _failure(failure) {
        ++_log.alive;
        _serial = ++_log.created;
    }
    int _id;
    int _serial = 0;
    ScreenLog& _log;
    Failure _failure;
};

/// The file-manager service as the scene sees it.
class FakeFiles : public FileManagerService {
public:
    void init() override { ++inits; }
    bool isBusy() const override { return busy; }
    int inits = 0;
    bool busy = false;
};

/// The firmware service: records the phases started and, when asked, sends the scene back to the
/// start screen at the next drain as the end of an upload does.
class FakeFirmware : public FirmwareService {
public:
    void start(updatePhase phase) override { started.push_back(phase); }
    void addListener(FirmwareUpdateListener*) override {}
    void removeListener(FirmwareUpdateListener*) override {}
    void deliverReports(Navigator& navigator) override {
        ++drains;
        if (returnToStart) {
            returnToStart = false;
            navigator.requestScreen(1);
            navigator.lockMenuBar(false);
        }
    }
    std::vector<updatePhase> started;
    int drains = 0;
    bool returnToStart = false;
};

/// A connection that opens no socket and is logged in exactly while `online` says so.
class SwitchableDevice : public rz4test::OfflineConsoleDevice {
public:
    SwitchableDevice(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& node,
                     std::shared_ptr<std::atomic<bool>> online)
        : OfflineConsoleDevice(manager, node), _online(std::move(online)) {}
    bool isConnected() const override { return *_online; }
    int getStatus() const override { return *_online ? STATUS_LOGGED_IN : STATUS_NOT_LOGGED_IN; }

private:
    std::shared_ptr<std::atomic<bool>> _online;
};

/// Base fixture: a running MainScene of 1024 x 768 points without assets, test screens for ids 1 to
/// 20, the fake services registered, and a unit at its own address that is offline until
/// setOnline(true).
class SceneTest : public shelltest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        ScreenTable::clear();
        for (int id = 1; id <= 20; ++id) registerScreen(id);
        FileManagerService::setInstance(&files);
        FirmwareService::setInstance(&firmware);
        PanelLoader::getInstance()->layout = 1;

        ControlServices::_deviceDefinition.address = "127.0.51.1";
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        auto online = _online;
        *online = false;
        manager.setConnectionFactory(
            [online](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
                return std::make_shared<SwitchableDevice>(m, node, online);
            });
        Tarnhollow::NetPath node;
        node.setNode(ControlServices::_deviceDefinition.address);
        manager.connectDevice(node);

        mainScene = MainScene::create();
        mainScene->setErrorReporter([this](std::string const& text) { errors.push_back(text); });
        fw::CCDirector::sharedDirector()->replaceScene(mainScene);
        step();
        step();
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        ScreenTable::clear();
        FileManagerService::setInstance(nullptr);
        FirmwareService::setInstance(nullptr);
        OverlayTest::TearDown();
    }

    void registerScreen(int id, Failure failure = Failure::None) {
        ScreenTable::setCreator(id, [this, id, failure] { return TestScreen::create(id, log, failure); });
    }
    void setOnline(bool online) { *_online = online; }

    /// Asks for a screen and runs the frame that shows it.
    void show(int screen, int panelIndex = 0, int wizardState = 0) {
        mainScene->requestScreen(screen, panelIndex);
        mainScene->requestWizardState(wizardState);
        step();
    }
    TestScreen* shown() const { return dynamic_cast<TestScreen*>(mainScene->getCurrentLayer()); }

    MainScene* mainScene = nullptr;
    /// What the scene keeps to itself, for set-ups and checks that need it.
    MainSceneTestAccess inside() const { return MainSceneTestAccess(*mainScene); }
    ScreenLog log;
    FakeFiles files;
    FakeFirmware firmware;
    std::vector<std::string> errors;

private:
    // One flag for the whole process: the manager keeps its connection from one test to the next.
    static std::shared_ptr<std::atomic<bool>> sharedOnline() {
        static auto online = std::make_shared<std::atomic<bool>>(false);
        return online;
    }
    std::shared_ptr<std::atomic<bool>> _online = sharedOnline();
};

/// Runs `frame` until `condition` holds; false after 10 s (a hang guard, not a time limit).
inline bool frameUntil(std::function<void()> const& frame, std::function<bool()> const& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace scenetest
