// The sub-harmonic synthesis screen with the shipped "SubharmonicSynth" panel: the switch enables
// and disables the three sliders, an "Off" holds whatever order the sliders' own reports come in,
// coming back makes a new binding, and panels without the components are passed over. Then the
// same screen against the fake unit over the real console link.
#include "tests/screens/FakeUnitScreenTest.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4Slider.h"
#include "framework/model/base/CCString.h"
#include "framework/model/nodes/CCSprite.h"
#include "screens/SubHarmonicSynthLayer.h"

namespace {

constexpr int kSynth = 13;
using screenstest::kHome;
// Each name serves both as a component id in the panel and as the name of a state variable under
// the synth's object. thumbs() returns its values in this order.
const char* const kSliders[] = {"SubHarmonics", "SHS2436", "SHS3656"};
const std::string kSwitch = "SubharmonicSynth";

// Builds the path in quotes as it stands in a line of the link. The raw string keeps its
// backslashes, while `suffix` is an ordinary literal, so "SHS2436" with "\\*" gives
// "\\Preset\SubharmonicSynth\SV\SHS2436\*", quotes included.
std::string quotedPath(std::string const& sv, std::string const& suffix) {
    return R"("\\Preset\SubharmonicSynth\SV\)" + sv + suffix + "\"";
}

class SubHarmonicSynthLayerTest : public screenstest::ModuleScreenTest {
protected:
    // The base SetUp clears ScreenTable, so the creators can be registered only after it has run.
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kSynth, [] { return SubHarmonicSynthLayer::create(); });
        ScreenTable::setCreator(kHome, &emptyScreen);
    }
    // Null when the shown screen is of another kind; a test that reads fields through it first
    // asserts that open(kSynth) gave a screen.
    SubHarmonicSynthLayer* screen() const {
        return dynamic_cast<SubHarmonicSynthLayer*>(mainScene->getCurrentLayer());
    }

public:  // the report steps that the cases below put in order
    /// The unit's answer to a subscription ("subr") or its report ("set") of all four aspects.
    void value(std::string const& word, std::string const& sv, std::string const& text,
               std::string const& units) {
        // The text comes first and `units` fills the other three fields: value("subr", "SHS2436",
        // "40", "40") sends subr, the quoted path ending in \* and then "40" four times.
        receive({word + " " + quotedPath(sv, "\\*") + " \"" + text + "\" \"" + units + "\" \"" + units +
                 "\" \"" + units + "\""});
    }
    // The default word answers a subscription, so a plain call stands for the sliders' first
    // values.
    void sliderValues(std::string const& word = "subr") {
        for (char const* sv : kSliders) value(word, sv, "40", "40");
    }
    // Only the exact text "On" goes out with the number 1. "on", "" and "Bypass" carry 0 just as
    // "Off" does, so in the cases below nothing but the text tells them from "Off".
    void switchText(std::string const& text, std::string const& word = "set") {
        value(word, kSwitch, text, text == "On" ? "1" : "0");
    }
    /// What the scene does after a configuration change while a preset is current.
    void resubscribe() { mainScene->getCurrentLayer()->resubscribe(); }
    using ModuleScreenTest::receive;

protected:
    /// The opacity each slider's thumb is drawn with in the next frame, in panel order (0 when it is
    /// not drawn).
    std::vector<int> thumbs() {
        // The frame has to run first: the alpha is read from that frame's draw commands, not from
        // the sprite's own opacity.
        step();
        std::vector<int> out;
        for (char const* id : kSliders) {
            auto* slider = component<OV4Slider>(id);
            int alpha = 0;
            // The texture alone would also match another thumb drawn with the same one, so the
            // command's first vertex must lie within 40 units of this thumb's position in both x
            // and y. If several commands match, the last one counts.
            if (slider)
                for (auto const& cmd : renderer.commands())
                    if (cmd.state.texture == slider->getThumbSprite()->getTexture() &&
                        !cmd.vertices.empty() &&
                        std::abs(cmd.vertices[0].x -
                                 slider->convertToWorldSpace(slider->getThumbSprite()->getPosition()).x) <
                            40.f &&
                        std::abs(cmd.vertices[0].y -
                                 slider->convertToWorldSpace(slider->getThumbSprite()->getPosition()).y) <
                            40.f)
                        alpha = int(cmd.vertices[0].color.a * 255.f + 0.5f);
            // Adding 0.5 rounds to the nearest step, so an opacity of 128 stored as 128/255 comes
            // back as 128 even if the float product falls just short of it. A slider that is
            // missing adds 0, which keeps the result at three entries.
            out.push_back(alpha);
        }
        return out;
    }
    std::vector<int> all(int alpha) const { return {alpha, alpha, alpha}; }
};

// First the sliders and the switch get their subscription answers, with "On" as the starting
// point. Then one report after another changes only the switch, and both the drawn thumbs and the
// sliders' enabled flags are compared.
TEST_F(SubHarmonicSynthLayerTest, OffDisablesTheSlidersOnEnablesThemAndAnyOtherTextChangesNothing) {
    ASSERT_NE(open(kSynth), nullptr);
    auto* title = component<fw::CCLabelBMFont>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->getString()), "Subharmonic Synth");
    for (char const* id : kSliders) ASSERT_NE(component<OV4Slider>(id), nullptr) << id;
    ASSERT_NE(screen()->enableButton, nullptr);
    sliderValues();
    switchText("On", "subr");
    EXPECT_EQ(thumbs(), all(255));

    struct Case {
        char const* text;
        int thumb;
    };
    // The order matters, because each case starts from the state the one before it left. The three
    // unknown texts come once after "Off", where 128 must stay, and once after "On", where 255
    // must stay.
    const Case cases[] = {{"Off", 128}, {"on", 128}, {"", 128},       {"Bypass", 128}, {"On", 255},
                          {"on", 255},  {"", 255},   {"Bypass", 255}, {"Off", 128}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        switchText(c.text);
        EXPECT_EQ(thumbs(), all(c.thumb));
        for (char const* id : kSliders)
            EXPECT_EQ(component<OV4Slider>(id)->isEnabled(), c.thumb == 255) << id;
    }
}

// Every case gives the same facts, an "Off" and values for the sliders, in another order, and each
// must end with the three thumbs at 128.
TEST_F(SubHarmonicSynthLayerTest, WithTheSwitchOffTheSlidersStayDisabledWhateverTheOrderOfTheirOwnReports) {
    struct Case {
        char const* what;
        // The lambdas capture nothing and reach the fixture through this reference. A test class
        // derived from the fixture may not use protected members that way, which is why the report
        // steps are public there.
        std::function<void(SubHarmonicSynthLayerTest&)> reports;
    };
    const Case cases[] = {
        {"the switch, then the sliders' first values",
         [](SubHarmonicSynthLayerTest& t) {
             t.switchText("Off", "subr");
             t.sliderValues();
         }},
        {"the sliders' values, the switch, then the sliders reported enabled",
         [](SubHarmonicSynthLayerTest& t) {
             t.sliderValues();
             t.switchText("Off", "subr");
             // An "Enabled" report of a slider's own would switch it back on if the switch's "Off"
             // were applied only at the moment it arrives.
             for (char const* sv : kSliders) t.receive({"set " + quotedPath(sv, "\\Enabled") + " \"true\""});
         }},
        {"the switch, then the sliders gone from the unit and back",
         [](SubHarmonicSynthLayerTest& t) {
             t.switchText("Off", "subr");
             t.sliderValues();
             for (char const* sv : kSliders) t.receive({"unsub " + quotedPath(sv, "\\*")});
             t.sliderValues();
         }},
        {"a resubscription of the scene after the switch",
         [](SubHarmonicSynthLayerTest& t) {
             t.sliderValues();
             t.switchText("Off", "subr");
             t.resubscribe();
             t.sliderValues();
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Going home between cases makes open(kSynth) build a new screen, so no case inherits the
        // switch state that the "On" at the end of the previous one left.
        open(kHome);
        ASSERT_NE(open(kSynth), nullptr);
        step();  // the screen's first frame: its update runs from the next one on
        sent();
        c.reports(*this);
        EXPECT_EQ(thumbs(), all(128));
        for (char const* id : kSliders) EXPECT_FALSE(component<OV4Slider>(id)->isEnabled()) << id;
        // And the switch still rules: "On" gives them back.
        switchText("On");
        EXPECT_EQ(thumbs(), all(255));
    }
}

TEST_F(SubHarmonicSynthLayerTest, ComingBackMakesANewBindingThatTakesTheMirrorsStateAtOnce) {
    // Another binding of the switch keeps its mirror while the screen is away, as the home
    // screen's on/off block does.
    Tarnhollow::NetPath path;
    path.setNode(address()).setVD("Preset").addObject(kSwitch).setSV(kSwitch);
    // This binding has no string to fill; it is there for its subscription, which keeps the
    // switch's mirror alive while no synth screen is shown.
    std::unique_ptr<OV4GuiSVString> home(OV4GuiSVString::create(
        *ControlServices::getCtrlMgr(), path, static_cast<std::string*>(nullptr), CT_SUBSCRIBE));
    open(kSynth);
    sliderValues();
    switchText("Off", "subr");
    EXPECT_EQ(thumbs(), all(128));
    open(kHome);
    step();
    step();
    // The old screen is gone; a report now reaches no callback of it.
    switchText("On");
    // "On" and then "Off" are two real changes, as the last report before them was "Off". The
    // mirror therefore ends on "Off" with no synth screen there to see it.
    switchText("Off");

    // No new answer for the switch: the screen has only what the mirror held when it bound.
    ASSERT_NE(open(kSynth), nullptr);
    // Only the sliders are answered after the return. Had the new screen waited for a report of
    // the switch, these values would leave the sliders enabled.
    sliderValues();
    step();
    EXPECT_EQ(thumbs(), all(128)) << "the sliders' own first values do not undo the held Off";
    switchText("On");
    EXPECT_EQ(thumbs(), all(255));
    // Ends the extra binding before TearDown resets the units behind the manager.
    home.reset();
}

// The first panel lacks one slider and has a label under the id of another; both must give a null
// field while the remaining slider still follows the switch. The second panel has a slider but no
// button.
TEST_F(SubHarmonicSynthLayerTest, AMissingSliderIsPassedOverAndWithoutTheButtonNothingIsBound) {
    usePanels({{"SubharmonicSynth", R"(<Settings gridX="1024" gridY="768"/><Panel>
                   <Button id="EnableButton" isOV4="true" sv="SubharmonicSynth" labelText="Off" pos="512,560;180,56"/>
                   <Slider id="SHS2436" isOV4="true" sv="SHS2436" pos="620,340;480,40"/>
                   <Label id="SHS3656" text="not a slider" pos="620,240;480,40"/>
                 </Panel>)"}});
    ASSERT_NE(open(kSynth), nullptr);
    EXPECT_EQ(screen()->subHarmonicsSlider, nullptr);
    EXPECT_EQ(screen()->shs3656Slider, nullptr);
    ASSERT_NE(screen()->shs2436Slider, nullptr);
    value("subr", "SHS2436", "40", "40");
    switchText("Off", "subr");
    step();
    EXPECT_FALSE(screen()->shs2436Slider->isEnabled());
    switchText("On");
    step();
    EXPECT_TRUE(screen()->shs2436Slider->isEnabled());

    // Writes over the same panel file. The screen already shown keeps its components, so the test
    // must leave it and open it again to load the new panel.
    usePanels({{"SubharmonicSynth", R"(<Settings gridX="1024" gridY="768"/><Panel>
                   <Slider id="SHS2436" isOV4="true" sv="SHS2436" pos="620,340;480,40"/>
                 </Panel>)"}});
    open(kHome);
    // Drops the lines sent so far, so that the loop below sees only what reopening the screen
    // sends.
    sent();
    ASSERT_NE(open(kSynth), nullptr);
    // The searched text has the name after SV, where only the switch's own path has it. The
    // slider's path also contains SubharmonicSynth, but before SV, so its subscription does not
    // match.
    for (std::string const& line : sent())
        EXPECT_EQ(line.find(R"(SV\SubharmonicSynth)"), std::string::npos) << line;
    value("subr", "SHS2436", "40", "40");
    switchText("Off", "subr");
    step();
    EXPECT_TRUE(screen()->shs2436Slider->isEnabled()) << "no switch binding, no rule";
}

// --- Against the fake unit ---

const std::string kSwitchPath = R"(\\Preset\SubharmonicSynth\SV\SubharmonicSynth)";

// The switch starts at "Off", and its units are the index into `choices`: 0 for "Off", 1 for "On".
// Each slider starts at -10 in a range of -40 to 0, three quarters of the way up.
fakeunit::UnitTable synthUnit() {
    fakeunit::UnitTable table;
    fakeunit::UnitVariable onOff;
    onOff.path = kSwitchPath;
    onOff.text = "Off";
    onOff.units = 0;
    onOff.percent = 0;
    onOff.raw = "0";
    onOff.choices = {"Off", "On"};
    table.add(onOff);
    for (char const* sv : kSliders) {
        fakeunit::UnitVariable level;
        level.path = std::string(R"(\\Preset\SubharmonicSynth\SV\)") + sv;
        level.linked = true;
        level.min = -40;
        level.max = 0;
        level.format = "%.1f dB";
        level.setUnits(-10);
        table.add(level);
    }
    return table;
}

class SubHarmonicSynthLayerUnitTest : public screenstest::FakeUnitScreenTest<SubHarmonicSynthLayerTest> {
protected:
    fakeunit::UnitTable table() override { return synthUnit(); }

    // True only if all three sliders agree in both flag and thumb opacity. A mixed state or a
    // missing slider gives false for either argument, so slidersEnabled(false) is not the opposite
    // of slidersEnabled(true). Unlike thumbs() it runs no frame and can look at the state before a
    // report is processed.
    bool slidersEnabled(bool enabled) {
        for (char const* id : kSliders) {
            auto* slider = component<OV4Slider>(id);
            if (!slider || slider->isEnabled() != enabled) return false;
            if (slider->getThumbSprite()->getOpacity() != (enabled ? 255 : 128)) return false;
        }
        return true;
    }
    std::string shownTitle() {
        fw::CCString* title = screen()->enableButton->getCurrentTitle();
        return title ? title->getCString() : "";
    }
};

TEST_F(SubHarmonicSynthLayerUnitTest,
       PressingTheButtonSendsTheOtherValueAndTheScreenFollowsOnlyTheUnitsReport) {
    ASSERT_NE(open(kSynth), nullptr);
    // Disabled sliders alone could be seen before the unit has answered; hasValue() makes the wait
    // last until a slider's value has arrived too.
    ASSERT_TRUE(
        frameUntil([&] { return slidersEnabled(false) && component<OV4Slider>("SHS2436")->hasValue(); }));
    EXPECT_EQ(shownTitle(), "Off");
    EXPECT_EQ(screen()->enableButton->getState(), fw::extension::CCControlStateNormal);

    screen()->enableButton->sendActionsForControlEvents(fw::extension::CCControlEventTouchDown);
    // No frame has run since the press, so even a quick answer from the unit cannot have been
    // processed yet.
    EXPECT_TRUE(slidersEnabled(false)) << "nothing changes before the unit's report is processed";
    EXPECT_EQ(shownTitle(), "Off");
    // The button writes the index of the other choice, here 1 for "On"; the second press below
    // writes 0.
    ASSERT_TRUE(fake->waitForLine("set \"" + kSwitchPath + "\\f\" \"1\""));
    ASSERT_TRUE(frameUntil([&] { return slidersEnabled(true); }));
    ASSERT_TRUE(frameUntil([&] { return shownTitle() == "On"; }));
    EXPECT_EQ(screen()->enableButton->getState(), fw::extension::CCControlStateHighlighted);

    screen()->enableButton->sendActionsForControlEvents(fw::extension::CCControlEventTouchDown);
    ASSERT_TRUE(fake->waitForLine("set \"" + kSwitchPath + "\\f\" \"0\""));
    ASSERT_TRUE(frameUntil([&] { return slidersEnabled(false) && shownTitle() == "Off"; }));
}

}  // namespace
