// The five wizard widgets on one panel, drawn through GL under the offscreen video driver with the
// application's assets, the microphone map fed by the demonstration unit's fixture on the fake unit.
// Regions of the frame are checked; the picture stays in the test's output folder for a person to
// look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/panel/PanelLoader.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "datafiles/FTPFileManager.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/RZ4MessageBox.h"
#include "tests/framework/gl/GLTestContext.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/FilterTable.h"
#include "wizard/KnobAdjust.h"
#include "wizard/MicMap.h"
#include "wizard/TuningsTable.h"
#include "wizard/WizardLayer.h"
#include "wizard/WizardWidgets.h"

namespace {

using gltest::Rgb;

const std::string kOutputFolder = RZ4_BINARY_DIR "/tests/wizard/output";
const Rgb kBackground{24, 26, 30};
const Rgb kSelected{166, 13, 13};
const Rgb kMarker{46, 134, 222};  // the lit position's circle

template <typename T>
T* component(PanelLoader::PanelInfo const& panel, std::string const& id) {
    auto it = panel.idMap.find(id);
    return it == panel.idMap.end() ? nullptr : dynamic_cast<T*>(it->second);
}

class WizardRenderTest : public gltest::GLSceneTest {
protected:
    WizardRenderTest() : GLSceneTest(fw::ccc4(24, 26, 30, 255)) {}
    void SetUp() override {
        GLSceneTest::SetUp();
        wizardtest::useAssetsAndPanelFixtures();
        PanelLoader::getInstance()->layout = 1;
        WizardWidgets::registerFactories();
    }
    void TearDown() override {
        GLSceneTest::TearDown();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({});
        FTPFileManager::getInstance()->itemGroups.clear();
    }
};

TEST_F(WizardRenderTest, OnePanelShowsTheSelectedChoiceTheKnobAndTheLitMicrophonePosition) {
    wizardtest::ConnectedUnit link(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    ASSERT_TRUE(link.connected);
    std::vector<PanelLoader::PanelInfo> panels;
    PanelLoader::getInstance()->load("wizard_widgets", panels, "");
    ASSERT_EQ(panels.size(), 1u);
    scene->addChild(panels[0].root);
    PanelLoader::PanelInfo const& panel = panels[0];

    auto* chooser = component<EquipmentChooser>(panel, "Chooser");
    auto* filter = component<FilterTable>(panel, "FilterTable");
    auto* tunings = component<TuningsTable>(panel, "Tunings");
    auto* map = component<MicMap>(panel, "Map");
    auto* knob = component<KnobAdjust>(panel, "Knob");
    ASSERT_TRUE(chooser && filter && tunings && map && knob);

    chooser->kind = EquipmentChooser::SPEAKERS;
    for (char const* text : {R"(<Speaker Brand="Acme" Series="Line" Model="L1"/>)",
                             R"(<Speaker Brand="Bolt" Series="Arc" Model="A12"/>)",
                             R"(<Speaker Brand="Custom" Series="Custom" Model=""/>)"})
        chooser->addItem(text);
    ASSERT_TRUE(chooser->shownItems.selectDataElementByIndex(1));
    for (char const* brand : {"Show All", "Acme", "Bolt"}) filter->addItem(brand);
    filter->source.selectDataElementByIndex(0);
    auto group = std::make_unique<FTPFileManager::ItemGroup>();
    group->brand = "Acme";
    group->series = "Line";
    group->state = FTPFileManager::ItemGroup::HAS_UPDATE;
    group->resolution = FTPFileManager::ItemGroup::LOAD;
    FTPFileManager::getInstance()->itemGroups["Acme.Line"] = std::move(group);
    tunings->addItem("Acme.Line");
    knob->set(70.f);
    ASSERT_TRUE(link.pump([&] { return map->getPositionCount() == 3 && map->getCurrentPosition() == 1; }));
    for (fw::CCNode* widget : std::vector<fw::CCNode*>{chooser, filter, tunings}) widget->update(0.f);

    const fw::FrameImage frame = drawFrame();
    std::filesystem::create_directories(kOutputFolder);
    frame.savePng(kOutputFolder + "/wizard-widgets.png");

    // The chooser's rows hang from its header (690 to 730): "Not Listed???" on top, the selected
    // "Acme" row red from 620 to 655, beside its model text and left of the scroll bar.
    EXPECT_TRUE(gltest::regionIs(frame, 600, 624, 60, 27, kSelected, 6));
    EXPECT_FALSE(gltest::regionIs(frame, 600, 659, 60, 27, kSelected, 30)) << "the top row is not selected";
    EXPECT_TRUE(gltest::regionIs(frame, 115, 664, 55, 24, kSelected, 6)) << "the filter's \"Show All\"";

    // The knob: a white circle of radius 50 round (860, 120) and its pointer towards 70 %, up and
    // to the right; the other way from the centre is background.
    for (int degrees = 0; degrees < 360; degrees += 45) {
        const float a = float(degrees) * float(M_PI) / 180.f;
        EXPECT_TRUE(gltest::pointIs(frame, 860.f + 50.f * std::cos(a), 120.f + 50.f * std::sin(a),
                                    Rgb{255, 255, 255}, 90))
            << degrees << " degrees";
    }
    const fw::CCPoint tip = KnobAdjust::pointerEnd(70.f);
    EXPECT_TRUE(gltest::pointIs(frame, 860.f + tip.x / 2.f, 120.f + tip.y / 2.f, Rgb{255, 255, 255}, 90));
    EXPECT_TRUE(
        gltest::regionIs(frame, 860.f - tip.x / 2.f - 3.f, 120.f - tip.y / 2.f - 3.f, 6, 6, kBackground, 4));
    EXPECT_GT(gltest::brightPixels(frame, fw::CCRect(670, 100, 80, 40), 200), 40) << "the label \"70%\"";

    // The map lights position 2 of 3, at (796, 423); positions 1 and 3 are not lit.
    EXPECT_TRUE(gltest::regionIs(frame, 796 - 19, 420, 5, 6, kMarker, 12));
    EXPECT_TRUE(gltest::regionIs(frame, 796 + 14, 420, 5, 6, kMarker, 12));
    EXPECT_FALSE(gltest::regionIs(frame, 860 - 19, 362, 5, 6, kMarker, 40));
    EXPECT_FALSE(gltest::regionIs(frame, 904 - 19, 304, 5, 6, kMarker, 40));
}

// The unit's reason for a refusal, far wider than the message box, as the tunings page shows it:
// drawn whole in lines inside the box, which has grown for them, and nothing of it outside the box.
TEST_F(WizardRenderTest, ALongCauseIsDrawnWholeInsideTheGrownMessageBox) {
    RZ4MessageBox* box = RZ4MessageBox::create("");
    ASSERT_NE(box, nullptr);
    scene->addChild(box);
    std::string reason = "550 Delete refused:";
    while (reason.size() < 500) reason += " the flash store is being checked, try again later";
    box->displayMessage(WizardLayer::kRefusedText, RZ4MessageBox::kStays, reason);
    ASSERT_EQ(box->shownCause(), reason);
    ASSERT_GT(box->getContentSize().height, nsGuiSpecification::MESSAGE_BOX_HEIGHT);

    const fw::FrameImage frame = drawFrame();
    std::filesystem::create_directories(kOutputFolder);
    frame.savePng(kOutputFolder + "/long-cause.png");

    const fw::CCPoint low = box->convertToWorldSpace(fw::CCPointZero);
    const fw::CCPoint high =
        box->convertToWorldSpace(fw::CCPoint(box->getContentSize().width, box->getContentSize().height));
    const fw::CCSize screen = fw::CCDirector::sharedDirector()->getWinSize();
    EXPECT_GE(low.y, 0.f);
    EXPECT_LE(high.y, screen.height);
    // Letters are white: many inside the box, in its lower part too, none outside it.
    EXPECT_GT(gltest::brightPixels(frame, fw::CCRect(low.x, low.y, high.x - low.x, high.y - low.y), 200),
              2000);
    EXPECT_GT(gltest::brightPixels(frame, fw::CCRect(low.x, low.y, high.x - low.x, 60.f), 200), 100)
        << "the last lines";
    const fw::CCRect outside[] = {
        fw::CCRect(0.f, high.y + 1.f, screen.width, screen.height - high.y - 1.f),
        fw::CCRect(0.f, 0.f, screen.width, std::max(low.y - 1.f, 0.f)),
        fw::CCRect(0.f, low.y, std::max(low.x - 1.f, 0.f), high.y - low.y),
        fw::CCRect(high.x + 1.f, low.y, screen.width - high.x - 1.f, high.y - low.y),
    };
    for (fw::CCRect const& band : outside) EXPECT_EQ(gltest::brightPixels(frame, band, 200), 0);
}

}  // namespace
