// Shared set-up of the processing-module screen tests: the main scene running with the shipped
// panels and the graphs registered, showing screens for a logged-in unit whose lines the test
// reads and feeds (screentest::ScriptedUnit), or for the fake unit over the real console link.
#pragma once

#include "tests/shell/ScreenTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/model/extension/CCControl.h"
#include "graphs/GraphRegistration.h"
#include "shell/ControlLayer.h"
#include "shell/MainScene.h"
#include "shell/ScreenTable.h"
#include "tests/support/MainSceneTestAccess.h"
#include "tests/support/TempDir.h"

namespace screenstest {

using screentest::Lines;

/// The home screen: the tests start there and come back to it when they leave a screen.
inline constexpr int kHome = MainScene::SCREEN_HOME;

/// Base fixture: a running MainScene with the built resources, a connected unit at `address()`
/// and no screen creators but those the test registers.
class ModuleScreenTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ScreenTable::clear();
        GraphRegistration::registerGraphs();
        connectUnit();
        mainScene = MainScene::create();
        mainScene->setErrorReporter([this](std::string const& text) { errors.push_back(text); });
        fw::CCDirector::sharedDirector()->replaceScene(mainScene);
        step();
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        ScreenTable::clear();
        units.reset();
        ScreenTest::TearDown();
    }

    /// An empty screen to return to, as the scene's creators make screens.
    static ControlLayer* emptyScreen() {
        auto* screen = new ControlLayer();
        screen->init();
        screen->autorelease();
        return screen;
    }

    /// The unit behind the manager: a scripted, logged-in connection by default.
    virtual void connectUnit() {
        units = std::make_unique<screentest::ScriptedUnits>();
        units->nextStatus = Tarnhollow::DeviceInfo::STATUS_LOGGED_IN;
        ControlServices::_deviceDefinition.address = address();
        Tarnhollow::NetPath node;
        node.setNode(address());
        units->manager().connectDevice(node);
        unit = units->latest(address());
    }
    virtual std::string address() const { return "127.0.53.1"; }

    /// Asks the scene for a screen and runs the frame that shows it; the screen shown, or null.
    ControlLayer* open(int screen, int panelIndex = 0) {
        mainScene->requestScreen(screen, panelIndex);
        step();
        return mainScene->getCurrentLayer();
    }
    /// The shown screen's component with that id as T; null when absent or of another kind.
    template <typename T>
    T* component(std::string const& id) const {
        ControlLayer* layer = mainScene->getCurrentLayer();
        if (!layer) return nullptr;
        auto it = layer->components->find(id);
        return it == layer->components->end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    /// What a finger lifted inside the control does.
    static void press(fw::extension::CCControl* control) {
        control->sendActionsForControlEvents(fw::extension::CCControlEventTouchUpInside);
    }
    /// The unit's lines since the last call, line feeds removed.
    Lines sent() { return unit ? unit->sent() : Lines{}; }
    /// Lines from the unit, then the manager's processing of one frame.
    void receive(Lines const& lines) { units->receive(*unit, lines); }

    /// Panel files of the test's own, found before the shipped ones: name to XML.
    void usePanels(std::vector<std::pair<std::string, std::string>> const& files) {
        for (auto const& file : files) {
            const std::string path = panels.file("PanelXML/tablet/" + file.first + ".xml");
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path) << file.second;
        }
        // Search paths lie under the resource root.
        const std::string root = std::string(RZ4_BINARY_DIR) + "/resources";
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths(
            {std::filesystem::relative(panels.path(), root).string(), "medium", "data"});
    }

    /// Runs frames until the condition holds; false after the hang guard.
    bool frameUntil(std::function<bool()> const& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    MainScene* mainScene = nullptr;
    /// What the scene keeps to itself, for set-ups and checks that need it.
    MainSceneTestAccess inside() const { return MainSceneTestAccess(*mainScene); }
    std::unique_ptr<screentest::ScriptedUnits> units;
    screentest::ScriptedUnit* unit = nullptr;
    std::vector<std::string> errors;
    testsupport::TempDir panels;
};

}  // namespace screenstest
