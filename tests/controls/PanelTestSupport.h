// Shared set-up of the panel loader and screen tests: a fresh director drawing into a recording
// renderer, the panel fixtures (tests/fixtures/panels) and a private folder as the file search
// paths, the loader's diagnostics collected, and the one manager connected to an offline unit.
#pragma once

#include "tests/support/StageTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiControl.h"
#include "controls/panel/PanelLoader.h"
#include "framework/model/cocos-ext.h"
#include "framework/model/cocos2d.h"
#include "tests/controls/ControlsTestSupport.h"

namespace paneltest {

using testsupport::kFrame;
using TempDir = testsupport::TempDir;

/// The offline unit "unit" behind the application's one manager, made once for the test program.
inline ctltest::OfflineUnits& offlineUnits() {
    static ctltest::OfflineUnits* units = [] {
        auto* made = new ctltest::OfflineUnits();
        made->installOn(*ControlServices::getCtrlMgr());
        return made;
    }();
    return *units;
}

/// Base fixture: a running scene, the fixture panels and a folder for images and extra panels.
class PanelTest : public testsupport::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths(
            {std::string(RZ4_FIXTURES_DIR) + "/panels", dir.path()});

        loader = PanelLoader::getInstance();
        loader->layout = 1;
        loader->setDiagnosticHandler([this](std::string const& text) { diagnostics.push_back(text); });
        ControlServices::_deviceDefinition.address = "unit";
        offlineUnits();
        sent();
        ASSERT_TRUE(OV4GuiControl::_allGuiControls.empty());
    }
    void TearDown() override {
        StageTest::TearDown();  // frees the panels and the bound controls on them
        loader->setDiagnosticHandler({});
        ControlServices::_deviceDefinition = DeviceDefinition();
        EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty()) << "bound controls outlived their panels";
    }

    /// Loads a panel file and shows its roots on the scene, which cleans them up when the test ends
    /// (a node never on stage would keep its running actions, and they it).
    std::vector<PanelLoader::PanelInfo> load(std::string const& name, std::string const& context = "") {
        std::vector<PanelLoader::PanelInfo> panels;
        loader->load(name, panels, context);
        for (const auto& panel : panels) scene->addChild(panel.root);
        return panels;
    }

    /// Writes a panel file into the private folder, where the loader finds it after the fixtures.
    void writePanel(std::string const& name, std::string const& xml, std::string const& layout = "tablet") {
        const std::string path = dir.file("PanelXML/" + layout + "/" + name + ".xml");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << xml;
    }

    /// A bitmap font in the private folder whose page is a generated image: letters, digits and a
    /// few signs, 7 points apart.
    void font(std::string const& name) {
        const std::string page = name + ".png";
        image(page, 64, 64);
        ctltest::writeBitmapFont(dir.file(name), page);
    }

    /// Whether some diagnostic contains the text.
    bool diagnosed(std::string const& text) const {
        for (const auto& line : diagnostics)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string allDiagnostics() const {
        std::string out;
        for (const auto& line : diagnostics) out += line + "\n";
        return out;
    }

    /// Lines the bound controls sent to the unit since the last call.
    ctltest::Lines sent() { return ctltest::drain(offlineUnits().find("unit")); }
    /// Lines from the unit, then one frame of the manager's processing.
    void receive(ctltest::Lines const& lines) {
        ctltest::OfflineConsoleDevice* device = offlineUnits().find("unit");
        ASSERT_NE(device, nullptr) << "nothing was bound on the unit";
        ctltest::receive(*ControlServices::getCtrlMgr(), *device, lines);
    }

    PanelLoader* loader = nullptr;
    std::vector<std::string> diagnostics;
};

/// The component with that id of a panel, as T; null when absent or of another type.
template <typename T>
T* component(PanelLoader::PanelInfo const& panel, std::string const& id) {
    auto it = panel.idMap.find(id);
    return it == panel.idMap.end() ? nullptr : dynamic_cast<T*>(it->second);
}

}  // namespace paneltest
