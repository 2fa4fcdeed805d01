// Labels: the name taken from the initial text, the number, filter-mode and info texts, the
// hidden look while disabled, writes, and labels whose font does not load.
#include <filesystem>

#include "controls/binding/ControlSVT.h"
#include "controls/bound/labels/DebugSwitches.h"
#include "controls/bound/labels/OV4LabelBMFloat.h"
#include "controls/bound/labels/OV4LabelBMInfo.h"
#include "controls/bound/labels/OV4LabelBMString.h"
#include "controls/bound/labels/OV4LabelFloat.h"
#include "controls/bound/labels/OV4LabelInfo.h"
#include "controls/bound/labels/OV4LabelString.h"
#include "controls/bound/labels/OV4LabelText.h"
#include "controls/bound/labels/OV4ZRNFilterModeBMFloat.h"
#include "tests/controls/BoundWidgetTestSupport.h"

using namespace boundwidgettest;
using fw::CCPoint;

namespace {

// Feeds lines of the unit's text protocol to labels bound to one variable and checks what each
// label then shows. The first tests call the text helpers on their own with tables of input and
// expected text. The fixture's tests create labels on the scene, push values in with `receive`,
// and read back the text, the opacity, the drawn pixels or the lines sent to the unit. The info
// labels also depend on a static debug mode, which outlives a single test.
const std::string GAIN = R"(\Preset\Zrn\SV\Gain)";
// Begins with the opening quote and lacks the closing one, so each line adds its aspect and closes
// the quote itself: `Q` with `\f" "2"` appended gives `"\\Preset\Zrn\SV\Gain\f" "2"`.
const std::string Q = R"("\\Preset\Zrn\SV\Gain)";

class BoundLabelTest : public WidgetTest {
protected:
    // The debug mode is static and the info label test leaves it at 3, so it goes back to 2 here;
    // otherwise later tests in the same process would start in an unknown mode.
    void TearDown() override {
        DebugSwitches::_debugMode = 2;
        WidgetTest::TearDown();
    }
    // A null label is passed through instead of being added, so the test can assert on it.
    template <typename Label>
    Label* onScene(Label* label) {
        if (label) scene->addChild(label);
        return label;
    }
    OV4LabelBMString* bmString(const char* text) {
        return onScene(OV4LabelBMString::create(text, Assets::bigFont, *manager, path(GAIN),
                                                fw::kCCLabelAutomaticWidth, fw::kCCTextAlignmentLeft,
                                                CCPoint()));
    }
    /// A unit-side change of the value, in every aspect the labels use.
    void report(std::string const& value) {
        // The value goes between the quotes unescaped, so it must not contain a quote itself.
        receive("set " + Q + R"(\$" ")" + value + "\"");
        receive("set " + Q + R"(\f" ")" + value + "\"");
    }
};

TEST(LabelNames, TheNameIsThePartOfTheInitialTextAfterItsLastSlashOrBackslash) {
    // Whichever separator comes last decides, so both mixed orders give "c"; a text ending in a
    // separator gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {R"(Preset\Gain)", "Gain"}, {R"(a/b\c)", "c"}, {R"(a\b/c)", "c"},
        {"Gain", "Gain"},           {"", ""},          {"Gain/", ""}};
    for (const auto& [text, name] : cases) {
        EXPECT_EQ(OV4LabelText::nameFromText(text), name) << text;
        EXPECT_EQ(OV4Label(text).getName(), name) << text;
        EXPECT_EQ(OV4LabelBM(text).getName(), name) << text;
    }
}

TEST(LabelTexts, NumbersShowTwoDecimalsHoweverLong) {
    // The extremes matter here: -0.004 rounds to zero but keeps its sign, and the last text is 43
    // characters long, which a short fixed buffer would cut.
    const std::pair<float, const char*> cases[] = {{-3.14159f, "-3.14"},
                                                   {2.f, "2.00"},
                                                   {0.f, "0.00"},
                                                   {-0.004f, "-0.00"},
                                                   {1e20f, "100000002004087734272.00"},
                                                   {-3.4e38f, "-339999995214436424907732413799364296704.00"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(OV4LabelText::number(value), text) << value;
}

TEST(LabelTexts, AFilterIsFixedWhileTheReportedCountReachesItsNumber) {
    struct Case {
        unsigned int filter;
        float value;
        const char* text;
    };
    // The count is compared without rounding, so 2.99 is still below filter 3. Filter 0 is fixed
    // already at a count of 0, and only a negative count makes it live.
    const Case cases[] = {{3, 0, "LIVE"},  {3, 2.99f, "LIVE"}, {3, 3, "FIXED"},
                          {3, 7, "FIXED"}, {0, 0, "FIXED"},    {0, -1, "LIVE"}};
    for (const Case& c : cases)
        EXPECT_EQ(OV4LabelText::filterMode(c.filter, c.value), c.text) << c.filter << " " << c.value;
}

TEST_F(BoundLabelTest, NumberLabelsShowTheUnitsValueWithTwoDecimals) {
    OV4LabelFloat* ttf = onScene(OV4LabelFloat::create("Gain", "Arial", 16.f, *manager, path(GAIN)));
    OV4LabelBMFloat* bm =
        onScene(OV4LabelBMFloat::create("Gain", Assets::bigFont, *manager, path(GAIN),
                                        fw::kCCLabelAutomaticWidth, fw::kCCTextAlignmentLeft, CCPoint()));
    ASSERT_NE(ttf, nullptr);
    ASSERT_NE(bm, nullptr);
    EXPECT_STREQ(ttf->getString(), "Gain") << "the initial text until the first value";
    EXPECT_EQ(ttf->getOpacity(), 255);
    // The text and the number differ on purpose: number labels format the number to "-3.14" and
    // show no "dB".
    receive("subr " + Q + R"(\*" "-3.14159 dB" "-3.14159" "40" "-3.14159")");
    EXPECT_STREQ(ttf->getString(), "-3.14");
    EXPECT_STREQ(bm->getString(), "-3.14");
    receive("set " + Q + R"(\f" "2")");
    EXPECT_STREQ(ttf->getString(), "2.00");
    EXPECT_STREQ(bm->getString(), "2.00");
}

TEST_F(BoundLabelTest, TextLabelsShowTheTextAspectAndANewOneShowsTheMirroredTextAtOnce) {
    OV4LabelString* ttf = onScene(OV4LabelString::create("Gain", "Arial", 16.f, *manager, path(GAIN)));
    EXPECT_EQ(ttf->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_STRING);
    receive("subr " + Q + R"(\*" "-3 dB" "-3" "40" "-3")");
    EXPECT_STREQ(ttf->getString(), "-3 dB");
    // Created after the value arrived and checked with no further line received, so the text can
    // only come from the mirrored value.
    OV4LabelBMString* bm = bmString("Gain");
    EXPECT_STREQ(bm->getString(), "-3 dB");
    OV4LabelString* empty = onScene(OV4LabelString::create("Arial", 16.f, *manager, path(GAIN)));
    EXPECT_STREQ(empty->getString(), "-3 dB");
    EXPECT_EQ(empty->getName(), "");
}

TEST_F(BoundLabelTest, TheFilterModeLabelShowsFixedOrLiveForItsFilter) {
    OV4ZRNFilterModeBMFloat* label = onScene(
        OV4ZRNFilterModeBMFloat::create("", Assets::bigFont, *manager, path(GAIN), fw::kCCLabelAutomaticWidth,
                                        fw::kCCTextAlignmentLeft, CCPoint()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFilterNumber(), 0u);
    // Set before the first value arrives: with the initial filter 0, a count of 2 would already
    // read "FIXED"; with filter 3 it reads "LIVE".
    label->setFilterNumber(3);
    receive("subr " + Q + R"(\*" "2" "2" "20" "2")");
    EXPECT_STREQ(label->getString(), "LIVE");
    receive("set " + Q + R"(\f" "3")");
    EXPECT_STREQ(label->getString(), "FIXED");
}

TEST_F(BoundLabelTest, InfoLabelsShowTheValueByTheInfoMode) {
    OV4LabelInfo* ttf = onScene(OV4LabelInfo::create(R"(Preset\Gain)", "Arial", 16.f, *manager, path(GAIN)));
    OV4LabelBMInfo* bm =
        onScene(OV4LabelBMInfo::create(R"(Preset\Gain)", Assets::bigFont, 99.f, *manager, path(GAIN),
                                       fw::kCCLabelAutomaticWidth, fw::kCCTextAlignmentLeft, CCPoint()));
    ASSERT_NE(bm, nullptr);
    struct Case {
        int mode;
        const char* value;
        const char* text;
    };
    // Mode 2 shows name and value, 1 the value alone, 0 nothing. The last case returns to mode 2
    // so that a non-empty text stands when the unknown mode is tried below.
    const Case cases[] = {{2, "5", "Gain: 5"}, {1, "6", "6"}, {0, "7", ""}, {2, "8", "Gain: 8"}};
    receive("subr " + Q + R"(\*" "1" "1" "10" "1")");
    for (const Case& c : cases) {
        // The mode is switched before the report because the text is rebuilt when a value arrives.
        DebugSwitches::_debugMode = c.mode;
        report(c.value);
        EXPECT_STREQ(ttf->getString(), c.text) << c.mode;
        EXPECT_STREQ(bm->getString(), c.text) << c.mode;
    }
    DebugSwitches::_debugMode = 3;
    traces.clear();
    report("9");
    EXPECT_STREQ(ttf->getString(), "Gain: 8") << "an unknown mode leaves the text";
    EXPECT_STREQ(bm->getString(), "Gain: 8");
    // One trace from each label, although `report` sends two lines: an info label reacts to just
    // one of the two aspects.
    EXPECT_EQ(traces, (Lines{R"(ControlSV \\unit\Preset\Zrn\SV\Gain: OV4Label unknown mode)",
                             R"(ControlSV \\unit\Preset\Zrn\SV\Gain: OV4LabelBM unknown mode)"}));
}

TEST_F(BoundLabelTest, ADisabledLabelIsHiddenAndKeepsItsLastText) {
    OV4LabelBMString* label = bmString("Gain");
    receive("subr " + Q + R"(\*" "-3 dB" "-3" "40" "-3")");
    EXPECT_GT(alpha(drawnWith(texture("Fonts/HelMid24pt.fnt.png"))), 0);
    receive("set " + Q + R"(\Enabled" "false")");
    EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_EQ(alpha(drawnWith(texture("Fonts/HelMid24pt.fnt.png"))), 0);
    // A text that arrives while the label is disabled is not shown later either: "-6 dB" never
    // appears, and enabling brings back "-3 dB".
    receive("set " + Q + R"(\$" "-6 dB")");
    EXPECT_STREQ(label->getString(), "-3 dB");
    receive("set " + Q + R"(\Enabled" "true")");
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_STREQ(label->getString(), "-3 dB") << "the last text until the next value";
    receive("set " + Q + R"(\$" "-9 dB")");
    EXPECT_STREQ(label->getString(), "-9 dB");
}

TEST_F(BoundLabelTest, SetStringWritesTheStateVariableAndTheTextFollowsTheUnit) {
    OV4LabelString* label = onScene(OV4LabelString::create("Gain", "Arial", 16.f, *manager, path(GAIN)));
    label->setString(std::string("ignored"));
    receive("subr " + Q + R"(\*" "-3 dB" "-3" "40" "-3")");
    // Empties the list of sent lines, so the next check sees only the write that follows.
    sent();
    // The `std::string` overload writes to the unit and leaves the label alone; the text changes
    // only once the unit's `setr` answer comes in.
    label->setString(std::string("-6 dB"));
    EXPECT_EQ(sent(), Lines{"set " + Q + R"(\$" "-6 dB")"});
    EXPECT_STREQ(label->getString(), "-3 dB");
    receive("setr " + Q + R"(\$" "-6 dB")");
    EXPECT_STREQ(label->getString(), "-6 dB");

    // A plain literal picks the `const char*` overload, which changes the text locally and sends
    // nothing.
    label->setString("shown");
    EXPECT_STREQ(label->getString(), "shown") << "the framework's own setter still sets the text";
    EXPECT_TRUE(sent().empty());
}

TEST_F(BoundLabelTest, ALabelWhoseFontDoesNotLoadIsNotMadeAndBindsNothing) {
    EXPECT_EQ(OV4LabelBMString::create("Gain", "Fonts/Absent.fnt", *manager, path(GAIN),
                                       fw::kCCLabelAutomaticWidth, fw::kCCTextAlignmentLeft, CCPoint()),
              nullptr);
    EXPECT_EQ(
        OV4ZRNFilterModeBMFloat::create("", "Fonts/Absent.fnt", *manager, path(GAIN),
                                        fw::kCCLabelAutomaticWidth, fw::kCCTextAlignmentLeft, CCPoint()),
        nullptr);
    // This list is static, so the check also needs the labels of earlier tests to have left it.
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());
    EXPECT_EQ(unit(), nullptr);
}

}  // namespace
