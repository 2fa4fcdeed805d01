// Shared set-up of the wizard screen's tests: the running main scene with the shipped panels and
// images, the wizard screen as screen 20, and the fake unit on a loopback address of its own behind
// the application's one controller manager. The clock is stepped: the page's 0.1 s tick runs only
// when a test calls tick(), while pump() lets the unit's answers in without ticking the page.
#pragma once

#include "tests/support/MainSceneTestAccess.h"
#include "tests/support/StageTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/SVHelper.h"
#include "controls/panel/PanelLoader.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "datafiles/FTPFileManager.h"
#include "graphs/GraphRegistration.h"
#include "shell/FileManagerService.h"
#include "shell/MainScene.h"
#include "shell/ScreenTable.h"
#include "tests/wizard/WizardTestSupport.h"
#include "tools/fakeunit/FakeUnit.h"
#include "wizard/WizardLayer.h"
#include "wizard/WizardWidgets.h"

namespace wizardtest {

/// A suffix-free unit path of a state variable.
inline std::string unitPath(std::string const& vd, std::string const& object, std::string const& sv) {
    return "\\\\" + vd + "\\" + object + "\\SV\\" + sv;
}
inline std::string wizardPath(std::string const& sv) {
    return unitPath("Node", "Wizard", sv);
}
inline std::string choicePath(std::string const& sv) {
    return unitPath("Node", "SetupWizardCurrentChoices", sv);
}
inline std::string meterPath(std::string const& sv) {
    return unitPath("Preset", "OutputMeters", sv);
}

/// The wizard's state variables the scene and the pages read, at rest.
inline fakeunit::UnitTable wizardUnit() {
    fakeunit::UnitTable table;
    table.attributes["\\\\Node\\AT\\Class_Name"] = "kovOrbitlineRZ4";
    for (auto const& [sv, text] :
         std::vector<std::pair<std::string, std::string>>{{"WizardState", "Inactive"},
                                                          {"WizardExit", "No"},
                                                          {"WizardEvent", "None"},
                                                          {"WizardRunAll", "None"},
                                                          {"LevelAssistOutput", "LowSub"},
                                                          {"CurrentMicPosition", "One"},
                                                          {"AutoEQMeasurements", "3 (Better)"},
                                                          {"LastLoadStatus", "Speaker file missing"}})
        table.add(textVariable(wizardPath(sv), text));
    for (char const* meter : {"HighLeftOutput", "MidLeftOutput", "LowLeftOutput", "HighRightOutput",
                              "MidRightOutput", "LowRightOutput"})
        table.add(textVariable(meterPath(meter), "-80.0"));
    table.add(textVariable(unitPath("Preset", "LevelAssist", "SingleSpeakerAdjustAmountMeter"), "-2.6"));
    table.add(textVariable(unitPath("Preset", "LevelAssist", "AdjustAmountMeter"), "2.4"));
    for (char const* level : {"HighAmplifierLevel", "MidAmplifierLevel", "LowAmplifierLevel"})
        table.add(textVariable(choicePath(level), "42"));
    return table;
}

/// The main scene running with the shipped assets, connected to the fake unit, with the wizard
/// screen registered and the scene's wizard bindings made.
class WizardScreenTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(RZ4_BINARY_DIR "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
        PanelLoader::getInstance()->layout = 1;
        WizardWidgets::registerFactories();
        GraphRegistration::registerGraphs();
        unit = std::make_unique<ConnectedUnit>(table());
        ASSERT_TRUE(unit->connected);
        ScreenTable::clear();
        ScreenTable::setCreator(20, [] { return WizardLayer::create(); });
        FileManagerService::setInstance(FTPFileManager::getInstance());
        mainScene = MainScene::create();
        fw::CCDirector::sharedDirector()->runWithScene(mainScene);
        step();
        mainScene->subscribe();
        ASSERT_TRUE(pump([&] { return hasValue(*mainScene->getWizardStateSV()); }));
    }
    void TearDown() override {
        FTPFileManager& files = *FTPFileManager::getInstance();
        files.queue.clear();
        files.busy = false;
        files.networkError = false;
        files.itemGroups.clear();
        fw::CCDirector::purgeSharedDirector();
        SVHelper::disableAll();
        SVHelper::cleanup();
        ScreenTable::clear();
        FileManagerService::setInstance(nullptr);
        unit.reset();
        DirectorTest::TearDown();
    }
    virtual fakeunit::UnitTable table() { return wizardUnit(); }

    static bool hasValue(OV4GuiSVString const& binding) {
        try {
            binding.getValue();
            return true;
        } catch (OV4::OV4Exception const&) {
            return false;
        }
    }
    static std::string valueOf(OV4GuiSVString const& binding) {
        try {
            return binding.getValue();
        } catch (OV4::OV4Exception const&) {
            return "<none>";
        }
    }

    /// The manager's processing until the condition holds (10 s hang guard); the page does not tick.
    bool pump(std::function<bool()> const& condition) {
        return until(
            [] {
                ConnectedUnit::manager().process();
                SVHelper::cleanup();
            },
            condition);
    }
    /// Scene frames (the scene switches pages) until the condition holds; the page may tick.
    bool frames(std::function<bool()> const& condition) {
        return until([this] { step(); }, condition);
    }
    WizardLayer* page() const { return dynamic_cast<WizardLayer*>(mainScene->getCurrentLayer()); }
    /// Asks the scene for a page and runs the frame that builds it.
    WizardLayer* show(int subState) {
        mainScene->requestScreen(MainScene::SCREEN_WIZARD);
        mainScene->requestWizardState(subState);
        step();
        return page();
    }
    /// One tick of the page.
    void tick() { page()->update(WizardLayer::kUpdateInterval); }
    /// The unit changes a text and the page's binding i has it.
    void unitSays(std::string const& path, std::string const& text, size_t binding = 0) {
        unit->unit.changeValue(path, "", {text});
        ASSERT_TRUE(pump([&] { return valueOf(*page()->boundSVs.at(binding)) == text; }))
            << path << " " << text;
    }
    template <typename T>
    T* component(std::string const& id) const {
        auto found = page()->components->find(id);
        return found == page()->components->end() ? nullptr : dynamic_cast<T*>(found->second);
    }
    void press(std::string const& id) {
        auto* button = component<RZ4ControlButton>(id);
        ASSERT_NE(button, nullptr) << id;
        button->sendActionsForControlEvents(fw::extension::CCControlEventTouchUpInside);
    }
    /// The values the unit was sent for a path, in order.
    std::vector<std::string> setsOf(std::string const& path) const {
        std::vector<std::string> values;
        for (fakeunit::ReceivedLine const& line : unit->unit.receivedLines()) {
            const std::vector<std::string> tokens = fakeunit::tokenise(line.text);
            if (tokens.size() < 3 || tokens[0] != "set" || tokens[1].compare(0, path.size(), path) != 0)
                continue;
            if (tokens[1].size() == path.size() || tokens[1][path.size()] == '\\')
                values.push_back(tokens[2]);
        }
        return values;
    }
    /// Lines the unit received naming the path.
    int linesNaming(std::string const& path) const {
        int count = 0;
        for (fakeunit::ReceivedLine const& line : unit->unit.receivedLines())
            count += line.text.find(path + "\\") != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<ConnectedUnit> unit;
    MainScene* mainScene = nullptr;
    /// What the scene keeps to itself, for set-ups and checks that need it.
    MainSceneTestAccess inside() const { return MainSceneTestAccess(*mainScene); }
};

}  // namespace wizardtest
