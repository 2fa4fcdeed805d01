// The signal-generator screen with the shipped "SignalGenerator" panel: every control is bound
// under the generator's object, the screen's update runs every 1/30 s, and against the fake unit
// each control writes its value and shows it only once the unit has reported it.
#include "tests/screens/ScreenSteps.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiControl.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ComboBox.h"
#include "controls/bound/OV4Slider.h"
#include "controls/bound/labels/OV4LabelBMString.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "screens/SignalGeneratorLayer.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

constexpr int kGenerator = 12;
using screenstest::kHome;

/// A generator that counts its updates.
class CountingGenerator : public SignalGeneratorLayer {
public:
    static CountingGenerator* create() {
        auto* layer = new CountingGenerator();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void update(float) override { ++updates; }
    int updates = 0;
};

class SignalGeneratorLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kGenerator, [] { return SignalGeneratorLayer::create(); });
        ScreenTable::setCreator(kHome, &screenstest::emptyScreen);
    }
    /// The state variable a bound component of the shown screen is bound to.
    std::string boundTo(std::string const& id) {
        auto* control = dynamic_cast<OV4GuiControl*>(component<fw::CCNode>(id));
        if (!control || !control->getControlSV()) return "";
        return control->getControlSV()->getNetPath().getPath(Tarnhollow::NetPath::NP_CONSOLE, true);
    }
};

TEST_F(SignalGeneratorLayerTest, ItsPanelBindsEveryControlUnderTheGeneratorAndItUpdatesThirtyTimesASecond) {
    ControlLayer* screen = open(kGenerator);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(std::string(screen->getPanelName()), "SignalGenerator");
    EXPECT_EQ(screen->getContext(), "SignalGenerator");
    auto* title = component<fw::CCLabelBMFont>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->getString()), "Signal Generator");

    EXPECT_NE(component<OV4Button>("OnOffButton"), nullptr);
    EXPECT_NE(component<OV4ComboBox>("Type"), nullptr);
    EXPECT_NE(component<OV4Slider>("Level"), nullptr);
    EXPECT_NE(component<OV4Slider>("Frequency"), nullptr);
    EXPECT_NE(component<OV4LabelBMString>("LevelValue"), nullptr);
    EXPECT_NE(component<OV4LabelBMString>("FrequencyValue"), nullptr);
    const std::string under = "\\\\127.0.53.1\\Preset\\SignalGenerator\\SV\\";
    const std::pair<const char*, const char*> bindings[] = {{"OnOffButton", "Signal Generator"},
                                                            {"Type", "Type"},
                                                            {"Level", "Level"},
                                                            {"LevelValue", "Level"},
                                                            {"Frequency", "Frequency"},
                                                            {"FrequencyValue", "Frequency"}};
    for (auto const& [id, sv] : bindings) EXPECT_EQ(boundTo(id), under + sv) << id;
    EXPECT_TRUE(screen->isTouchEnabled());

    ScreenTable::setCreator(kGenerator, [] { return CountingGenerator::create(); });
    open(kHome);
    auto* counting = dynamic_cast<CountingGenerator*>(open(kGenerator));
    ASSERT_NE(counting, nullptr);
    for (int i = 0; i < 120; ++i) step(1.f / 120.f);  // one second in frames four times shorter
    EXPECT_GE(counting->updates, 29);
    EXPECT_LE(counting->updates, 31);
}

TEST_F(SignalGeneratorLayerTest, AUnitWithoutTheControlsStateVariablesShowsThemDisabled) {
    ASSERT_NE(open(kGenerator), nullptr);
    const std::string under = R"("\\Preset\SignalGenerator\SV\)";
    for (char const* sv : {"Signal Generator", "Type", "Level", "Frequency"})
        receive({"subr " + under + sv + R"(\*" "1" "1" "50" "1")"});
    step();
    ASSERT_TRUE(component<OV4Slider>("Level")->isEnabled());
    ASSERT_TRUE(component<OV4ComboBox>("Type")->isEnabled());
    // Of these, the unit has only the switch.
    for (char const* sv : {"Type", "Level", "Frequency"})
        receive({"set " + under + sv + R"(\Enabled" "false")"});
    step();
    EXPECT_FALSE(component<OV4Slider>("Level")->isEnabled());
    EXPECT_FALSE(component<OV4Slider>("Frequency")->isEnabled());
    EXPECT_FALSE(component<OV4ComboBox>("Type")->isEnabled());
    EXPECT_TRUE(component<OV4Button>("OnOffButton")->isEnabled());
}

#ifdef RZ4_HAVE_FAKE_UNIT

// --- Against the fake unit serving the demonstration unit's generator ---

const std::string kUnder = R"(\\Preset\SignalGenerator\SV\)";

class SignalGeneratorUnitTest : public screenstest::FakeUnitScreenTest<SignalGeneratorLayerTest> {
protected:
    fakeunit::UnitTable table() override { return screenstest::demoPart({kUnder}); }
    /// A drag of a slider's thumb to `fraction` of its width.
    void drag(OV4Slider* slider, float fraction) {
        fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
        const fw::CCRect box = slider->boundingBox();
        const fw::CCPoint from = slider->convertToWorldSpace(slider->getThumbSprite()->getPosition());
        const fw::CCPoint to = slider->getParent()->convertToWorldSpace(
            fw::CCPoint(box.getMinX() + fraction * box.size.width, box.getMidY()));
        const int id = 2;
        float x = from.x, y = 768.f - from.y;
        view->handleTouchesBegin(1, &id, &x, &y);
        x = to.x;
        y = 768.f - to.y;
        view->handleTouchesMove(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }
    /// Sets of one state variable the unit received, values only.
    std::vector<std::string> setsOf(std::string const& sv) {
        std::vector<std::string> out;
        const std::string prefix = "set \"" + kUnder + sv;
        for (auto const& line : fake->receivedLines())
            if (line.text.rfind(prefix, 0) == 0) out.push_back(line.text.substr(prefix.size()));
        return out;
    }
};

TEST_F(SignalGeneratorUnitTest, EachControlWritesItsValueAndShowsItOnlyOnceTheUnitHasReportedIt) {
    ASSERT_NE(open(kGenerator), nullptr);
    auto* onOff = component<OV4Button>("OnOffButton");
    auto* type = component<OV4ComboBox>("Type");
    auto* level = component<OV4Slider>("Level");
    ASSERT_TRUE(onOff && type && level);
    ASSERT_TRUE(frameUntil(
        [&] { return level->isEnabled() && type->getLabel() == "White Noise" && onOff->isEnabled(); }));
    EXPECT_NEAR(level->getValue(), 66.67f, 0.1f);  // -20 dB of -60..0
    EXPECT_EQ(onOff->getState(), fw::extension::CCControlStateNormal);

    // On/off: the button lights only with the unit's report.
    screenstest::tapAt(onOff->getParent()->convertToWorldSpace(onOff->getPosition()));
    ASSERT_TRUE(fake->waitForLine("set \"" + kUnder + "Signal Generator\\f\" \"1\""));
    EXPECT_EQ(onOff->getState(), fw::extension::CCControlStateNormal);
    ASSERT_TRUE(frameUntil([&] { return onOff->getState() == fw::extension::CCControlStateHighlighted; }));

    // Level: the thumb stays until the unit reports the dragged value.
    drag(level, 0.25f);
    ASSERT_TRUE(fake->waitUntil([&] { return !setsOf("Level").empty(); }));
    EXPECT_NEAR(level->getValue(), 66.67f, 0.1f);
    ASSERT_TRUE(frameUntil([&] { return std::abs(level->getValue() - 25.f) < 1.f; }));
    EXPECT_NEAR(fake->variable(kUnder + "Level").units, -45.0, 0.7);

    // Type: the chosen text goes out; the box shows what the unit then reports (nothing is
    // processed between the write and the next frame).
    type->setValue("Sine");
    ASSERT_TRUE(fake->waitForLine("set \"" + kUnder + "Type\\$\" \"Sine\""));
    EXPECT_EQ(type->getLabel(), "White Noise");
    ASSERT_TRUE(frameUntil([&] { return type->getLabel() == "Sine"; }));
    EXPECT_EQ(fake->variable(kUnder + "Type").units, 2.0) << "the unit keeps its choice's index in step";
}

#endif

}  // namespace
