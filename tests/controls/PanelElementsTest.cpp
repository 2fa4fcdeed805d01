// The panel loader's widget elements: buttons (the on-value rule), meters and peak meters, sliders,
// labels and filter-mode labels, plain and bound, and the mobile layout's images and scale.
#include <string>
#include <vector>

#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ButtonBump.h"
#include "controls/bound/OV4CompRatioSlider.h"
#include "controls/bound/OV4Meter.h"
#include "controls/bound/OV4Slider.h"
#include "controls/bound/PeakMeter.h"
#include "controls/bound/labels/OV4LabelBMString.h"
#include "controls/bound/labels/OV4LabelString.h"
#include "controls/bound/labels/OV4ZRNFilterModeBMFloat.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4Slider.h"
#include "tests/controls/PanelTestSupport.h"

using paneltest::component;
using Lines = ctltest::Lines;

namespace {

/// The quoted path of a state variable of the object Zrn, as the unit and the mirror write it.
std::string zrnQuoted(std::string const& sv) {
    // The quote opened here is left open on purpose: each caller adds the rest of the path and the
    // closing quote. zrnQuoted("Mode") followed by \f" "3" gives "\\Preset\Zrn\SV\Mode\f" "3".
    return R"("\\Preset\Zrn\SV\)" + sv;
}

/// The unit's answer to a subscription: the text, units, percent and raw forms.
std::string zrnSubscribed(std::string const& sv, std::string const& value) {
    // For "Mode" and "2" the line reads subr "\\Preset\Zrn\SV\Mode\*" "2" "2" "0" "2". The percent
    // form is a fixed 0, so a control that reads the percent cannot be driven with this helper.
    return "subr " + zrnQuoted(sv) + R"(\*" ")" + value + R"(" ")" + value + R"(" "0" ")" + value + "\"";
}

// Each test loads one panel text through the fixture and looks its elements up by id and C++ type.
// Bound controls are then driven with receive(), and what they write is read back with sent().
class PanelElementsTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The images have to exist before a test calls load(), because an element whose picture or
        // font cannot be found may be skipped and would then be absent from the idMap.
        for (const char* name : {"Common/Button.png", "Common/ButtonHighlighted.png", "Common/ButtonOn.png"})
            image(name, 30, 30);
        image("Common/MeterBG.png", 20, 100);
        image("Common/MeterFill.png", 20, 100);
        image("Common/levelTop.png", 20, 4);
        image("Common/SliderBG.png", 100, 10);
        image("Common/SliderProgress.png", 100, 10);
        image("Common/SliderKnob.png", 20, 20);
        // Just these two fonts are provided. "Fonts/None.fnt" has to stay absent, since the button
        // and label tests expect the "not found; skipped" diagnostic for it.
        font("Fonts/HelNeue22.fnt");
        font("Fonts/Test.fnt");
    }
    void TearDown() override {
        // The mobile test sets the layout to 0. Putting 1 back here, not at the end of that test,
        // also covers the case where one of its ASSERT lines returns early.
        loader->layout = 1;
        PanelTest::TearDown();
    }
};

}  // namespace

// ============================================================================================
// Buttons
// ============================================================================================

TEST_F(PanelElementsTest, AButtonsOnValueMakesItWriteThatValueAndWithoutItItToggles) {
    // The second argument is the context under which the panel's sv texts are read, so sv "Mode"
    // becomes \\Preset\Zrn\SV\Mode, the path that the zrn helpers write.
    auto panels = load("buttons", "Zrn");
    ASSERT_EQ(panels.size(), 1u);
    PanelLoader::PanelInfo const& panel = panels[0];

    // Equal off and on values, as in 2 and 2, make a button that writes the same number whichever
    // state it is in. The pair 0 and 1 makes a toggle.
    struct Case {
        const char* id;
        double off, on;
    };
    for (const Case& c :
         {Case{"toggle", 0, 1}, Case{"two", 2, 2}, Case{"three", 3, 3}, Case{"noBump", 0, 1}}) {
        // The lookup gives null when the id belongs to a control of another type, so the ASSERT
        // checks the class that was made as well as the id.
        auto* button = component<OV4Button>(panel, c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(button->getOffValue(), c.off) << c.id;
        EXPECT_EQ(button->getOnValue(), c.on) << c.id;
    }
    auto* bump = component<OV4ButtonBump>(panel, "bump");
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->getAmount(), 1.0);

    auto* two = component<OV4Button>(panel, "two");
    auto* three = component<OV4Button>(panel, "three");
    auto* toggle = component<OV4Button>(panel, "toggle");
    // Reading the sent lines also empties them. This call drops what loading the panel wrote, so
    // the comparisons below see the lines of one press each.
    sent();
    // The buttons "two" and "three" share the variable Mode. A single answer of 2 therefore
    // settles both: it equals the on value of the first and differs from that of the second.
    receive({zrnSubscribed("Mode", "2"), zrnSubscribed("Mute", "0")});
    EXPECT_TRUE(two->isOn());
    EXPECT_FALSE(three->isOn());

    // The press is checked in two halves: first the line that goes out, then the states after the
    // unit's setr line. The button "two" was not pressed, so it can go dark only through the
    // shared variable.
    three->handleSwitch(three, fw::extension::CCControlEventTouchDown);
    EXPECT_EQ(sent(), (Lines{"set " + zrnQuoted("Mode") + R"(\f" "3")" + "\n"}));
    receive({"setr " + zrnQuoted("Mode") + R"(\f" "3")"});
    EXPECT_FALSE(two->isOn());
    EXPECT_TRUE(three->isOn());
    // The button is lit now, so this press takes the other branch of a toggle. Off and on are both
    // 3, hence the same line goes out again.
    three->handleSwitch(three, fw::extension::CCControlEventTouchDown);
    EXPECT_EQ(sent(), (Lines{"set " + zrnQuoted("Mode") + R"(\f" "3")" + "\n"}))
        << "pressed when lit it writes 3 again";

    // Mute was answered with 0 above, so the toggle is off and its press writes the on value 1.
    toggle->handleSwitch(toggle, fw::extension::CCControlEventTouchDown);
    EXPECT_EQ(sent(), (Lines{"set " + zrnQuoted("Mute") + R"(\f" "1")" + "\n"}));

    // A switch with state titles reads the state it is in; one without keeps its one text.
    auto* titled = component<OV4Button>(panel, "switch");
    ASSERT_NE(titled, nullptr);
    struct Shown {
        const char* value;
        const char* titled;
        bool lit;
    };
    // The order 1, 0, 1 takes the button through both changes and back, so a title that was set
    // once and never refreshed would fail on the second or third step.
    for (const Shown& c : {Shown{"1", "M On", true}, Shown{"0", "M Off", false}, Shown{"1", "M On", true}}) {
        receive({"setr " + zrnQuoted("Mute") + R"(\f" ")" + c.value + "\""});
        EXPECT_STREQ(titled->getCurrentTitle()->getCString(), c.titled) << c.value;
        EXPECT_EQ(titled->isOn(), c.lit) << c.value;
        // This button is bound to Mute as well and gets the same three values, which shows that
        // the fixed text is kept through real state changes.
        EXPECT_STREQ(toggle->getCurrentTitle()->getCString(), "M") << c.value;
    }
}

// The plain form is recognised by the failed cast to OV4GuiControl. Its frame comes from the 12 x
// 8 grid on 1024 x 768: two cells of 85.333 make the width 170.667, and one cell makes the height
// 96.
TEST_F(PanelElementsTest, APlainButtonTakesItsTitlesImagesAndFrame) {
    auto panels = load("buttons", "Zrn");
    PanelLoader::PanelInfo const& panel = panels[0];
    auto* plain = component<RZ4ControlButton>(panel, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<OV4GuiControl*>(plain), nullptr);
    EXPECT_STREQ(plain->getTitleForState(fw::extension::CCControlStateNormal)->getCString(), "Off");
    EXPECT_STREQ(plain->getTitleForState(fw::extension::CCControlStateSelected)->getCString(), "On");
    EXPECT_FLOAT_EQ(plain->getPreferredSize().width, 2 * 1024.f / 12.f);
    EXPECT_FLOAT_EQ(plain->getPreferredSize().height, 96.f);
    EXPECT_EQ(plain->getAnchorPoint().x, 0.5f);
    EXPECT_NE(plain->getBackgroundSpriteForState(fw::extension::CCControlStateHighlighted), nullptr);

    auto* titled = component<RZ4ControlButton>(panel, "titled");
    ASSERT_NE(titled, nullptr);
    // One title serves both states here, in contrast to the Off and On pair of the button above.
    EXPECT_STREQ(titled->getTitleForState(fw::extension::CCControlStateNormal)->getCString(), "AB");
    EXPECT_STREQ(titled->getTitleForState(fw::extension::CCControlStateSelected)->getCString(), "AB");

    // A skipped button leaves no entry under its id, so code that uses idMap.at() on an optional
    // element has to count first.
    EXPECT_EQ(panel.idMap.count("noFont"), 0u);
    EXPECT_TRUE(diagnosed(R"(Button font "Fonts/None.fnt" not found; skipped)")) << allDiagnostics();
}

// ============================================================================================
// Meters
// ============================================================================================

TEST_F(PanelElementsTest, MetersTakeTheirRangeStepsAndFirstValue) {
    auto panels = load("meters", "Zrn");
    PanelLoader::PanelInfo const& panel = panels[0];

    // The fraction is the filled part of the bar, from 0 to 1, not the value itself. On the range
    // 0 to 100 a value of 50 gives 0.5.
    struct Case {
        const char* id;
        bool bound;
        float min, max, fraction;
    };
    const Case cases[] = {
        {"plain", false, -60.f, 0.f, 0.5f},
        {"stepped", false, -60.f, 0.f, 0.5f},  // the middle of three segments
        {"polled", true, 0.f, 100.f, 0.5f},    // a percent meter shows 50 as half the bar
        {"manual", true, 0.f, 1.f, 1.f},
    };
    for (const auto& c : cases) {
        // Looking up the base type finds plain and bound meters alike, so one loop serves both and
        // the cast two lines down tells them apart.
        auto* meter = component<RZ4Meter>(panel, c.id);
        ASSERT_NE(meter, nullptr) << c.id;
        EXPECT_EQ(dynamic_cast<OV4Meter*>(meter) != nullptr, c.bound) << c.id;
        EXPECT_EQ(meter->getMinimumValue(), c.min) << c.id;
        EXPECT_EQ(meter->getMaximumValue(), c.max) << c.id;
        EXPECT_FLOAT_EQ(meter->getPercentValue(), c.fraction) << c.id;
        EXPECT_FLOAT_EQ(meter->getPreferredSize().height, 3 * 96.f) << c.id;
    }
    EXPECT_FALSE(component<RZ4Meter>(panel, "plain")->isHorizontal()) << "the plain meter ignores the flags";
    EXPECT_TRUE(component<RZ4Meter>(panel, "manual")->isInverted());
}

// A peak meter has no plain form: without a binding the loader makes nothing and the id stays out
// of the idMap.
TEST_F(PanelElementsTest, APeakMeterIsMadeOnlyBoundAndTakesItsRangeEvenAboveItsFirstOne) {
    auto panels = load("meters", "Zrn");
    PanelLoader::PanelInfo const& panel = panels[0];
    EXPECT_EQ(panel.idMap.count("plainPeak"), 0u);

    auto* peak = component<PeakMeter>(panel, "peak");
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->getMinimumValue(), -60.f);
    EXPECT_EQ(peak->getMaximumValue(), 6.f);
    EXPECT_EQ(peak->getPeakLevel(), -20.f);
    // The two thresholds are separate settings with the lower at -55 and the upper at -50, both
    // inside the range of -60 to 6. Reading one attribute into both would fail here.
    EXPECT_EQ(peak->getUpperSignalThreshold(), -50.f);
    EXPECT_EQ(peak->getLowerSignalThreshold(), -55.f);

    // made on 0..1, a range of 10..100 is set top first, so its bottom is not refused
    auto* high = component<PeakMeter>(panel, "highPeak");
    ASSERT_NE(high, nullptr) << allDiagnostics();
    // Taken in the other order, the bottom of 10 would meet the old top of 1 and give an inverted
    // range. With the top at 100 first, both steps keep min below max.
    EXPECT_EQ(high->getMinimumValue(), 10.f);
    EXPECT_EQ(high->getMaximumValue(), 100.f);
    EXPECT_EQ(high->getValue(), 50.f);
}

// An inverted range is not handled like a missing font, which skips one element. The failure
// leaves load() altogether, even though the TextBox before the meter is sound.
TEST_F(PanelElementsTest, ABoundMeterWithAnInvertedRangeFailsTheWholeLoad) {
    // The settings_common include supplies the grid. A panel text without Settings would bring in
    // the "404" panel as well.
    writePanel("badmeter", R"(<Include name="settings_common"/>
        <Panel><TextBox id="box"/><Meter isOV4="true" sv="Level" min="5" max="1"/></Panel>)");
    EXPECT_EQ(ctltest::failureOf([&] { load("badmeter", "Zrn"); }), "OV4Meter attempt to set min > max");
}

// ============================================================================================
// Sliders
// ============================================================================================

TEST_F(PanelElementsTest, SlidersArePlainOnTheirRangeOrBoundOnZeroToHundred) {
    auto panels = load("sliders", "Zrn");
    PanelLoader::PanelInfo const& panel = panels[0];

    struct Case {
        const char* id;
        float min, max, value;
    };
    // "plainRatio" shows that the ratio form exists for bound sliders alone: unbound, it is an
    // ordinary slider with the default range of 0 to 1 and a value of 0.5.
    for (const Case& c : {Case{"plain", -10.f, 10.f, 2.5f}, Case{"defaults", 0.f, 1.f, 0.5f},
                          Case{"plainRatio", 0.f, 1.f, 0.5f}}) {
        auto* slider = component<RZ4Slider>(panel, c.id);
        ASSERT_NE(slider, nullptr) << c.id;
        EXPECT_EQ(dynamic_cast<OV4Slider*>(slider), nullptr) << c.id;
        EXPECT_EQ(slider->getMinimumValue(), c.min) << c.id;
        EXPECT_EQ(slider->getMaximumValue(), c.max) << c.id;
        EXPECT_EQ(slider->getValue(), c.value) << c.id;
    }
    auto* bound = component<OV4Slider>(panel, "bound");
    ASSERT_NE(bound, nullptr);
    // The ratio slider also passes the OV4Slider lookup, so this cast is needed to show that an
    // ordinary bound slider did not get the special class.
    EXPECT_EQ(dynamic_cast<OV4CompRatioSlider*>(bound), nullptr);
    EXPECT_EQ(bound->getMinimumValue(), 0.f);
    EXPECT_EQ(bound->getMaximumValue(), 100.f);
    EXPECT_NE(component<OV4CompRatioSlider>(panel, "ratio"), nullptr);

    auto* plain = component<RZ4Slider>(panel, "plain");
    EXPECT_EQ(plain->getProgressSprite()->getColor().g, 255);
    EXPECT_EQ(plain->getProgressSprite()->getColor().r, 0);
    EXPECT_FLOAT_EQ(plain->getPreferredSize().width, 4 * 1024.f / 12.f);
    EXPECT_EQ(plain->getAnchorPoint().x, 0.5f);
}

// ============================================================================================
// Labels
// ============================================================================================

TEST_F(PanelElementsTest, LabelsAreTrueTypeOrBitmapAndBoundToTheirTextOrFilterMode) {
    auto panels = load("labels", "Zrn");
    PanelLoader::PanelInfo const& panel = panels[0];

    auto* ttf = component<fw::CCLabelTTF>(panel, "ttf");
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(dynamic_cast<OV4GuiControl*>(ttf), nullptr);
    EXPECT_EQ(ttf->getColor().g, 0);
    auto* bm = component<fw::CCLabelBMFont>(panel, "bm");
    ASSERT_NE(bm, nullptr);
    EXPECT_STREQ(bm->getString(), "Gain");
    // The tablet layout leaves labels at full size; the mobile test at the end expects 0.666.
    EXPECT_EQ(bm->getScale(), 1.f);

    EXPECT_NE(component<OV4LabelString>(panel, "boundTtf"), nullptr);
    auto* boundBm = component<OV4LabelBMString>(panel, "boundBm");
    ASSERT_NE(boundBm, nullptr);
    EXPECT_EQ(boundBm->getAnchorPoint().x, 0.f);
    auto* mode = component<OV4ZRNFilterModeBMFloat>(panel, "mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getFilterNumber(), 3u);
    EXPECT_NE(component<OV4LabelString>(panel, "modeTtf"), nullptr) << "without a bitmap font: a text label";
    EXPECT_EQ(dynamic_cast<OV4GuiControl*>(component<fw::CCLabelBMFont>(panel, "plainMode")), nullptr);

    // The filter-mode label turns the number 3 into the word FIXED, while the ordinary bound label
    // shows its text, Stage, as received.
    receive({zrnSubscribed("Fixed", "3"), zrnSubscribed("Name", "Stage")});
    EXPECT_STREQ(mode->getString(), "FIXED");
    EXPECT_STREQ(boundBm->getString(), "Stage");

    EXPECT_EQ(panel.idMap.count("noFont"), 0u);
    EXPECT_TRUE(diagnosed(R"(Label font "Fonts/None.fnt" not found; skipped)")) << allDiagnostics();
}

// ============================================================================================
// Mobile layout
// ============================================================================================

TEST_F(PanelElementsTest, TheMobileLayoutReadsMobileFilesAndImagesAndScalesLabels) {
    for (const char* name :
         {"Common/Button_mobile.png", "Common/ButtonHighlighted_mobile.png", "Common/ButtonOn_mobile.png"})
        image(name, 20, 20);
    // With the tablet picture gone, a loader that ignored the _mobile suffix would find no
    // Button.png, so the test cannot pass by using the wrong file.
    std::filesystem::remove(dir.file("Common/Button.png"));
    writePanel("phone", R"(<Settings gridX="4" gridY="4"/>
        <Panel><Button id="button" labelText="Go"/><Label id="label" text="x"/></Panel>)",
               "mobile");
    // The layout has to change before load(), which picks the folder and the image names by it.
    // The text was written to the "mobile" folder above, so layout 1 would not find it.
    loader->layout = 0;
    auto panels = load("phone");
    ASSERT_EQ(panels.size(), 1u) << allDiagnostics();
    auto* button = component<RZ4ControlButton>(panels[0], "button");
    ASSERT_NE(button, nullptr) << allDiagnostics();
    // A button's scale sits on its title label, not on the button, so the frame keeps its size
    // while the text shrinks.
    EXPECT_FLOAT_EQ(button->getTitleLabelForState(fw::extension::CCControlStateNormal)->getScale(), 0.666f);
    auto* label = component<fw::CCLabelTTF>(panels[0], "label");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getScale(), 0.666f);
}
