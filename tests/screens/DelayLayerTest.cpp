// The delay screens with the shipped "PreDelay" and "Delay" panels: names by panel index, the
// unit's "ms/ft/m" text in the boxes, the figures typed and sent with their unit (checked at the
// fake unit), a figure typed and not yet entered sent before a touch elsewhere acts and when the
// screen is left, the output rows rebound to their objects, the band layouts by crossover, the
// speaker's place and the keyboard slide.
#include "tests/screens/ScreenSteps.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ButtonBump.h"
#include "controls/bound/OV4Slider.h"
#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCIMEDelegate.h"
#include "framework/model/input/CCIMEDispatcher.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/platform/AddressSanitizer.h"
#include "screens/DelayLayer.h"
#include "shell/RZ4MessageBox.h"

#if defined(FW_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

constexpr int kInput = 15;
constexpr int kOutput = 19;
using screenstest::kHome;

class DelayLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        for (int id : {kInput, kOutput}) ScreenTable::setCreator(id, [] { return DelayLayer::create(); });
        ScreenTable::setCreator(kHome, &screenstest::emptyScreen);
    }
    DelayLayer* screen() const { return dynamic_cast<DelayLayer*>(mainScene->getCurrentLayer()); }
    /// The nine (output) or three (input) boxes' texts.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (RZ4TextBox* box : screen()->textBoxes) out.push_back(box ? box->getContentText() : "<none>");
        return out;
    }
    std::string boundTo(std::string const& id) {
        auto* control = dynamic_cast<OV4GuiControl*>(component<fw::CCNode>(id));
        if (!control || !control->getControlSV()) return "";
        return control->getControlSV()->getNetPath().getPath(Tarnhollow::NetPath::NP_CONSOLE, true);
    }
};

TEST_F(DelayLayerTest, ThePanelIndexNamesTheScreenAndAnyOtherIndexThrows) {
    struct Case {
        int screen, index;
        const char *panel, *title, *context;
    };
    const Case cases[] = {{kInput, 0, "PreDelay", "Input Delay", "Back Line Delay"},
                          {kOutput, 1, "Delay", "Output Delay", "High Outputs Delay"},
                          {kOutput, 2, "Delay", "Output Delay", "Mid Outputs Delay"},
                          {kOutput, 3, "Delay", "Output Delay", "Low Outputs Delay"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.index);
        open(kHome);
        ASSERT_NE(open(c.screen, c.index), nullptr);
        EXPECT_EQ(std::string(screen()->getPanelName()), c.panel);
        EXPECT_EQ(std::string(screen()->getDisplayName()), c.title);
        EXPECT_EQ(screen()->getContext(), c.context);
        EXPECT_EQ(std::string(component<fw::CCLabelBMFont>("title")->getString()), c.title);
        EXPECT_EQ(screen()->textBoxes.size(), c.index == 0 ? 3u : 9u);
        for (RZ4TextBox* box : screen()->textBoxes) EXPECT_NE(box, nullptr);
        for (auto* label : screen()->unitLabels) EXPECT_NE(label, nullptr);
        for (auto* button : screen()->unitButtons) EXPECT_NE(button, nullptr);
        for (auto* speaker : screen()->speakerSprites) EXPECT_NE(speaker, nullptr);
    }
    for (int index : {4, -1}) {
        SCOPED_TRACE(index);
        open(kHome);
        errors.clear();
        EXPECT_EQ(open(kOutput, index), nullptr);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("Unknown delay layer menu sub state"), std::string::npos)
            << errors.back();

        DelayLayer* loose = DelayLayer::create();
        inside().currentPanelIndex = index;
        for (auto name :
             {+[](DelayLayer* l) { l->getPanelName(); }, +[](DelayLayer* l) { l->getDisplayName(); },
              +[](DelayLayer* l) { l->getContext(); }}) {
            try {
                name(loose);
                ADD_FAILURE() << "no exception";
            } catch (OV4::OV4Exception const& e) {
                EXPECT_STREQ(e.what(), "Unknown delay layer menu sub state");
            }
        }
    }
}

TEST_F(DelayLayerTest, TheUnitsAmountTextFillsTheObjectsThreeBoxes) {
    ASSERT_NE(open(kOutput, 2), nullptr);
    struct Case {
        int object;
        const char* text;
        std::array<const char*, 9> after;  ///< every box, "1.00" where it was left
    };
    const char* o = "1.00";
    const Case cases[] = {
        {1, "10/11.26/3.43", {o, o, o, "10.00", "11.26", "3.43", o, o, o}},
        {0, "5//2", {"5.00", "2.00", o, o, o, o, o, o, o}},
        {0, "abc/1ft/2m", {"0.00", "1.00", "2.00", o, o, o, o, o, o}},
        {0, "12.5", {"12.50", o, o, o, o, o, o, o, o}},
        {0, "", {o, o, o, o, o, o, o, o, o}},
        {0, "///", {o, o, o, o, o, o, o, o, o}},
        {1, "1/2/3/4", {o, o, o, "1.00", "2.00", "3.00", o, o, o}},
        {2, "1234567", {o, o, o, o, o, o, "1234567.00", o, o}},
        {2, "-3.5/x/7", {o, o, o, o, o, o, "-3.50", "0.00", "7.00"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " \"" + c.text + "\"");
        for (RZ4TextBox* box : screen()->textBoxes) box->setContentText("1.00");
        screen()->stringSVChanged(c.object, c.text);
        EXPECT_EQ(boxes(), std::vector<std::string>(c.after.begin(), c.after.end()));
    }
    // Through the unit's report of the Low delay.
    receive({R"(subr "\\Preset\Low Outputs Delay\SV\Amount\*" "20.00/22.51/6.86" "20" "20" "20")"});
    EXPECT_EQ(boxes()[6], "20.00");
    EXPECT_EQ(boxes()[7], "22.51");
    EXPECT_EQ(boxes()[8], "6.86");
}

// The unit reports a change's text and its percent separately: a range is read only from a text and
// a percent that are both new, never from one half paired with the other half of an older report.
TEST_F(DelayLayerTest, TheRangeIsReadOnlyFromATextAndAPercentThatAreBothNew) {
    ASSERT_NE(open(kInput, 0), nullptr);
    RZ4TextBox* ms = screen()->textBoxes[0];
    ASSERT_NE(ms, nullptr);
    struct Step {
        const char* text;  ///< null: no text this step
        float percent;     ///< below 0: no percent this step
        double highest;    ///< the milliseconds box's highest figure taken after it
    };
    const Step steps[] = {
        {"10.00/11.26/3.43", 10.f, 100.05},
        {"20.00/22.51/6.86", -1.f, 100.05},  // with the old 10 %: 200.05
        {nullptr, 20.f, 100.025},
        {nullptr, 50.f, 100.025},  // with the old 20 ms: 40.01
        {"50.00/56.27/17.15", -1.f, 100.01},
        // The same percent again (a mirror repeats it while a figure sent awaits its answer) is no
        // news: the next change's text does not pair with it.
        {nullptr, 50.f, 100.01},
        {"100.00/112.53/34.30", -1.f, 100.01},  // with the repeated 50 %: 200.01
        {nullptr, 100.f, 100.005},
        // The same text again is no news either: the next change's percent does not pair with it.
        {"100.00/112.53/34.30", -1.f, 100.005},
        {nullptr, 40.f, 100.005},  // with the repeated 100 ms: 250.0125
        {"40.00/45.01/13.72", -1.f, 100.0125},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(std::string(s.text ? s.text : "-") + " " + std::to_string(s.percent));
        if (s.text) screen()->stringSVChanged(0, s.text);
        if (s.percent >= 0.f) screen()->percentCallbackBackline(s.percent);
        EXPECT_NEAR(ms->getNumberRule().highest, s.highest, 1e-9);
    }
    // A percent so small that the range would be endless tells nothing: the range stays.
    screen()->stringSVChanged(0, "10.00/11.26/3.43");
    screen()->percentCallbackBackline(1e-40f);
    EXPECT_NEAR(ms->getNumberRule().highest, 100.0125, 1e-9);
}

// A screen opened again while the unit still answers a figure the screen before sent: those answers
// reach the new bindings before the answer to their subscription, which then carries the same
// figures. The boxes show them all the same, and the range is read from them.
TEST_F(DelayLayerTest, TheAnswersToAFigureSentBeforeTheScreenWasOpenedFillItsBoxes) {
    ASSERT_NE(open(kInput, 0), nullptr);
    const char* path = R"("\\Preset\Back Line Delay\SV\Amount)";
    receive({std::string("setr ") + path + R"(\$" "41.00/46.14/14.06")",
             std::string("set ") + path + R"(\%" "41")",
             std::string("set ") + path + R"(\*" "41.00/46.14/14.06" "41" "41" "41")"});
    receive({std::string("subr ") + path + R"(\*" "41.00/46.14/14.06" "41" "41" "41")",
             std::string("subr ") + path + R"(\%" "41")"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"41.00", "46.14", "14.06"}));
    EXPECT_NEAR(screen()->textBoxes[0]->getNumberRule().highest, 4100.5 / 41.0, 1e-9);
}

TEST_F(DelayLayerTest, TheOutputRowsAreBoundToTheirOwnObjects) {
    ASSERT_NE(open(kOutput, 1), nullptr);
    const std::string unit = "\\\\127.0.53.1\\Preset\\";
    for (int k = 0; k < 3; ++k) {
        const std::string suffix = DelayLayer::contexts[k];
        const std::string object = unit + DelayLayer::objects[k] + "\\SV\\";
        SCOPED_TRACE(suffix);
        ASSERT_NE(component<OV4Button>("OnOffButton" + suffix), nullptr);
        ASSERT_NE(component<OV4ButtonBump>("DelayLeft" + suffix), nullptr);
        ASSERT_NE(component<OV4Slider>("DelaySlider" + suffix), nullptr);
        EXPECT_EQ(boundTo("OnOffButton" + suffix), object + "Delay");
        for (const char* id : {"DelayLeft", "DelayRight", "DelaySlider"})
            EXPECT_EQ(boundTo(id + suffix), object + "Amount") << id;
    }
}

TEST_F(DelayLayerTest, TheCrossoverDecidesWhichBandsShowAndTheInputScreenIgnoresIt) {
    ASSERT_NE(open(kOutput, 1), nullptr);
    ASSERT_TRUE(screen()->layoutHigh && screen()->layoutMid && screen()->layoutLow);
    auto shown = [&] {
        return std::array<bool, 3>{screen()->layoutHigh->isVisible(), screen()->layoutMid->isVisible(),
                                   screen()->layoutLow->isVisible()};
    };
    struct Case {
        int configuration;
        std::array<bool, 3> shown;
    };
    const Case cases[] = {{1, {true, false, false}}, {0, {true, false, false}}, {3, {true, false, true}},
                          {5, {true, true, true}},   {2, {true, false, true}},  {7, {true, false, true}},
                          {4, {true, true, true}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.configuration);
        inside().signalChain.crossoverConfig = c.configuration;
        step(0.11f);
        step(0.11f);
        EXPECT_EQ(shown(), c.shown);
    }

    open(kHome);
    ASSERT_NE(open(kInput, 0), nullptr);
    EXPECT_EQ(screen()->layoutHigh, nullptr);
    fw::CCNode* anything = component<fw::CCNode>("SpeakerTrack");
    ASSERT_NE(anything, nullptr);
    for (int configuration : {1, 3, 5}) {
        inside().signalChain.crossoverConfig = configuration;
        step(0.11f);
        step(0.11f);
        EXPECT_TRUE(anything->isVisible());
    }
}

TEST_F(DelayLayerTest, TheSpeakerSitsAtItsShareOfItsParentsWidth) {
    usePanels({{"PreDelay", R"(<Settings gridX="1024" gridY="768"/><Panel>
                   <Group id="Track" pos="300,400;400,60">
                     <Image id="DelaySpeaker" imageName="Delay/Speaker.png" stretchMode="none" pos="77,30;40,56"/>
                   </Group>
                 </Panel>)"}});
    ASSERT_NE(open(kInput, 0), nullptr);
    fw::CCSprite* speaker = component<fw::CCSprite>("DelaySpeaker");
    ASSERT_NE(speaker, nullptr);
    const fw::CCTexture2D* texture = speaker->getTexture();
    for (auto [percent, x] : {std::pair{50.f, 200.f}, std::pair{0.f, 0.f}, std::pair{100.f, 400.f}}) {
        SCOPED_TRACE(percent);
        screen()->percentCallbackBackline(percent);
        step();
        int drawn = 0;
        for (auto const& command : renderer.commands()) {
            if (command.state.texture != texture) continue;
            ++drawn;
            float left = 1e9f, right = -1e9f;
            for (auto const& v : command.vertices) left = std::min(left, v.x), right = std::max(right, v.x);
            EXPECT_NEAR((left + right) / 2.f, 100.f + x, 0.5f);  // the track starts at x 100
        }
        EXPECT_EQ(drawn, 1);
    }
}

TEST_F(DelayLayerTest, TheScreenSlidesAboveTheKeyboardAndBack) {
    ASSERT_NE(open(kInput, 0), nullptr);
    RZ4TextBox* box = component<RZ4TextBox>("TextBoxMS");
    ASSERT_NE(box, nullptr);
    box->setFocus(true);
    fw::CCIMEKeyboardNotificationInfo keyboard;
    keyboard.end = fw::CCRect(0.f, 0.f, 1024.f, 420.f);
    keyboard.duration = 0.3f;
    box->keyboardWillShow(keyboard);
    for (int i = 0; i < 5; ++i) step(0.1f);
    EXPECT_FLOAT_EQ(screen()->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(screen()->getPositionY(), 420.f);

    box->detachWithIME();  // the keyboard goes
    step(0.1f);
    EXPECT_GT(screen()->getPositionY(), 0.f);
    for (int i = 0; i < 4; ++i) step(0.1f);
    EXPECT_FLOAT_EQ(screen()->getPositionY(), 0.f);

    // A box the keyboard would not cover moves nothing (the box stands at y 250); a null sender
    // only stops the slide.
    box->setFocus(true);
    keyboard.end = fw::CCRect(0.f, 0.f, 1024.f, 240.f);
    box->keyboardWillShow(keyboard);
    step(0.1f);
    EXPECT_FLOAT_EQ(screen()->getPositionY(), 0.f);
    keyboard.end = fw::CCRect(0.f, 0.f, 1024.f, 420.f);
    box->keyboardWillShow(keyboard);
    step(0.1f);
    step(0.1f);
    const float stopped = screen()->getPositionY();
    EXPECT_GT(stopped, 0.f);
    EXPECT_LT(stopped, 420.f);
    screen()->onKeyboardWillShow(nullptr, 16);
    for (int i = 0; i < 5; ++i) step(0.1f);
    EXPECT_FLOAT_EQ(screen()->getPositionY(), stopped);
}

#ifdef RZ4_HAVE_FAKE_UNIT

// --- Against the fake unit serving the demonstration unit's delays ---

std::string amountOf(const char* object) {
    return std::string(R"(\\Preset\)") + object + R"(\SV\Amount)";
}

class DelayUnitTest : public screenstest::FakeUnitScreenTest<DelayLayerTest> {
protected:
    fakeunit::UnitTable table() override {
        std::initializer_list<std::string> delays = {
            R"(\\Preset\Back Line Delay\)", R"(\\Preset\High Outputs Delay\)",
            R"(\\Preset\Mid Outputs Delay\)", R"(\\Preset\Low Outputs Delay\)"};
        return screenstest::demoPart(delays);
    }
    void TearDown() override {
        if (RZ4TextBox::hasFocus) RZ4TextBox::hasFocus->setFocus(false);
        FakeUnitScreenTest::TearDown();
    }

    /// The texts the unit was sent for an object's "Amount", in order.
    std::vector<std::string> written(const char* object) {
        std::vector<std::string> out;
        const std::string prefix = "set \"" + amountOf(object) + "\\$\" \"";
        for (auto const& line : fake->receivedLines())
            if (line.text.rfind(prefix, 0) == 0)
                out.push_back(line.text.substr(prefix.size(), line.text.size() - prefix.size() - 1));
        // The barrier's own writes are not the screen's.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](std::string const& w) { return probeValues.count(w) > 0; }),
                  out.end());
        return out;
    }
    /// Opens a screen and waits until every object's boxes show the unit's figures.
    void openShown(int id, int index) {
        ASSERT_NE(open(id, index), nullptr);
        ASSERT_TRUE(frameUntil([&] {
            for (RZ4TextBox* box : screen()->textBoxes)
                if (std::string(box->getContentText()).empty()) return false;
            return true;
        }));
        fake->clearLog();
    }
    void type(RZ4TextBox* box, std::string const& text) {
        box->setFocus(true);
        box->insertText(text.c_str(), int(text.size()));
    }
    /// Waits until every write the screen made so far has reached the unit. A write held back by
    /// the link until the unit answered an earlier one to the same object goes out once that answer
    /// is in: so a first write to `probeObject` is waited for until the unit reports it, and a
    /// second, sent after everything then released, until the unit has it. Changes that object.
    void settle(int probeObject) {
        ASSERT_LT(size_t(probeObject), screen()->amountTextControls.size());
        ASSERT_NE(screen()->amountTextControls[size_t(probeObject)], nullptr);
        const char* object = isInput() ? "Back Line Delay" : DelayLayer::objects[probeObject];
        for (bool answered : {true, false}) {
            const int ms = 40 + int(probeValues.size());
            const std::string probe = std::to_string(ms) + "ms";
            probeValues.insert(probe);
            screen()->amountTextControls[size_t(probeObject)]->setValue(probe);
            // Frames run meanwhile: the link hands held writes on from the scene's update.
            ASSERT_TRUE(frameUntil([&] {
                bool seen = false;
                const std::string line = "set \"" + amountOf(object) + "\\$\" \"" + probe + "\"";
                for (auto const& l : fake->receivedLines()) seen = seen || l.text == line;
                return seen && (!answered || boxes()[size_t(probeObject) * 3] == std::to_string(ms) + ".00");
            }));
        }
    }
    /// Key by key, as a keyboard delivers it.
    void typeKeys(RZ4TextBox* box, std::string const& keys) {
        box->setFocus(true);
        for (char key : keys) box->insertText(&key, 1);
    }
    /// Erases the box's text as the user does, key by key: an edit of its own.
    void erase(RZ4TextBox* box) {
        box->setFocus(true);
        while (*box->getContentText()) box->deleteBackward();
    }
    /// After a refused entry: the box keeps the text as typed, all selected, while the message
    /// says why and has the keys; Escape closes the message and nothing else, the box has the focus
    /// back at the next frame, the text still selected; a second Escape leaves it showing
    /// `unitsFigure`.
    void expectMendableThenEscape(RZ4TextBox* box, std::string typed, std::string const& unitsFigure) {
        auto expectSelected = [&] {
            EXPECT_EQ(std::string(box->getContentText()), typed);
            EXPECT_EQ(box->getSelectionStart(), 0u);
            EXPECT_EQ(box->getSelectionEnd(), typed.size());
        };
        expectSelected();
        EXPECT_NE(RZ4TextBox::hasFocus, box);
        escape();
        EXPECT_FALSE(screen()->messageBox->isActive());
        ASSERT_TRUE(frameUntil([&] { return RZ4TextBox::hasFocus == box; })) << "the focus came back";
        expectSelected();
        escape();
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        EXPECT_EQ(std::string(box->getContentText()), unitsFigure);
    }
    static void escape() {
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    }
    /// Return while no box has the keys.
    static void returnKey() {
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeReturnClicked);
    }
    std::set<std::string> probeValues;
    bool isInput() const { return screen()->getContext() == "Back Line Delay"; }
};

TEST_F(DelayUnitTest, EnterSendsTheFigureWithItsUnitAndTheBoxesFollowOnlyTheUnitsReport) {
    openShown(kOutput, 2);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMSMid");
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(boxes()[3], "5.00");
    ms->setContentText("");
    type(ms, "12.5\r");  // enter, then the focus goes as the text is complete
    EXPECT_FALSE(ms->isAttachedWithIME());

    // The unit converts and reports all three figures.
    ASSERT_TRUE(frameUntil([&] { return boxes()[4] == "14.07"; }));
    EXPECT_EQ(boxes()[3], "12.50");
    EXPECT_EQ(boxes()[5], "4.29");
    EXPECT_EQ(boxes()[0], "2.50") << "the other objects keep theirs";
    settle(0);
    EXPECT_EQ(written("Mid Outputs Delay"), (std::vector<std::string>{"12.5ms"}))
        << "one Return, one write: the focus that went with it sends nothing more";
}

// glibc keeps the locale search path that LOCPATH names for the life of the process, in a block
// LeakSanitizer cannot reach from its roots.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

/// A folder of the test's own in the temporary folder, removed with everything in it when the test
/// process ends (a made locale is some megabytes).
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/rz4-locale-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;
    std::string path;  ///< empty when it could not be made
};

/// The locale, made where the system has none (the German one, into a folder of the test's own
/// found through LOCPATH beside the system's); null when it cannot be had.
locale_t localeNamed(std::string const& name) {
    if (locale_t made = newlocale(LC_ALL_MASK, name.c_str(), locale_t(0))) return made;
    static ScratchFolder folder;
    static const bool defined = [] {
        if (folder.path.empty()) return false;
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + folder.path + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        setenv("LOCPATH", (folder.path + ":/usr/lib/locale").c_str(), 1);
        return true;
    }();
    if (!defined) return locale_t(0);
#if defined(FW_ADDRESS_SANITIZER)
    // Through LOCPATH, the C library keeps a list of folders it never frees: not ours to report.
    __lsan_disable();
#endif
    const locale_t made = newlocale(LC_ALL_MASK, name.c_str(), locale_t(0));
#if defined(FW_ADDRESS_SANITIZER)
    __lsan_enable();
#endif
    return made;
}

// A report of the unit that comes while the user types in a box of the same delay leaves the edit
// where it is; the other boxes follow the report, and the edit, entered, is what is sent.
TEST_F(DelayUnitTest, AReportWhileTheUserTypesLeavesTheEditAndItIsWhatIsSent) {
    openShown(kOutput, 2);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMSMid");
    ASSERT_NE(ms, nullptr);
    erase(ms);
    typeKeys(ms, "7.5");
    screen()->amountTextControls[1]->setValue("20ms");
    ASSERT_TRUE(frameUntil([&] { return boxes()[4] == "22.51"; }));
    EXPECT_EQ(std::string(ms->getContentText()), "7.5");
    EXPECT_TRUE(ms->isEdited());
    typeKeys(ms, "\r");
    ASSERT_TRUE(frameUntil([&] { return boxes()[3] == "7.50"; }));
    EXPECT_EQ(written("Mid Outputs Delay"), (std::vector<std::string>{"20ms", "7.5ms"}));
}

TEST_F(DelayUnitTest, WhatIsTypedIsWhatIsSentWithAPointInEveryLocale) {
    openShown(kOutput, 2);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMSMid");
    ASSERT_NE(ms, nullptr);
    ASSERT_EQ(ms->getInputMode(), RZ4TextBox::kRZ4TextBoxInputModeDecimal);
    struct Case {
        const char* typed;  ///< then Return; "<leave>" at the end: the box is left instead
        const char* sent;   ///< null: nothing, the box shows the unit's figure again and the screen
                            ///< says what was wrong (`said`) and what a box takes
        const char* said = nullptr;
    };
    // Typed key by key: a key that is no part of a figure refuses the whole text, never leaves a
    // different number of the rest ("1e3" is not 13, "1,5,2" not 1.52).
    const char* const range = "A delay is 0 to 100 ms";
    const Case cases[] = {
        {"1,5", "1.5ms"},
        {"2,75", "2.75ms"},
        {"12.5", "12.5ms"},
        {"1,5,2", nullptr, "The second \",\" cannot be read"},
        {"-0,5", nullptr, range},
        {",25", "0.25ms"},
        {"", nullptr, "The box holds no figure"},
        {"abc", nullptr, "\"abc\" is not part of a figure"},
        {"ms", nullptr, "\"ms\" is not part of a figure"},
        {"-", nullptr, "A figure needs a digit"},
        {"1,<leave>", "1ms"},
        {",<leave>", nullptr, "A figure needs a digit"},
        {"1e3", nullptr, "\"e\" is not part of a figure"},
        {"1e3<leave>", nullptr, "\"e\" is not part of a figure"},
        {"007", "7ms"},
    };
    // The application's thread in the locale; the fake unit's thread, like a real unit, in none.
    for (const char* name : {"C.UTF-8", "de_DE.UTF-8"}) {
        const locale_t locale = localeNamed(name);
        if (!locale) {
            std::printf("[ SKIPPED  ] the %s half: the locale could not be made here\n", name);
            continue;
        }
        // Back to the process's locale however the half ends.
        const std::unique_ptr<std::remove_pointer_t<locale_t>, void (*)(locale_t)> held(
            locale, [](locale_t l) {
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(l);
            });
        uselocale(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " typing \"" + c.typed + "\"");
            // The unit's own figure, read and shown with a point whatever the locale.
            // (The fake unit's own change runs on this thread: in no locale, as the unit's would.)
            uselocale(LC_GLOBAL_LOCALE);
            fake->changeValue(amountOf("Mid Outputs Delay"), "\\$", {"5.25ms"});
            uselocale(locale);
            ASSERT_TRUE(frameUntil([&] { return boxes()[3] == "5.25"; })) << boxes()[3];
            fake->clearLog();
            erase(ms);
            std::string typed = c.typed;
            const size_t leave = typed.find("<leave>");
            if (leave == std::string::npos) {
                typeKeys(ms, typed + "\r");
            } else {
                typeKeys(ms, typed.substr(0, leave));
                ms->setFocus(false);
            }
            EXPECT_FALSE(ms->isAttachedWithIME());
            RZ4MessageBox* said = screen()->messageBox;
            ASSERT_NE(said, nullptr);
            EXPECT_EQ(said->isActive(), !c.sent);
            if (!c.sent) {
                // A decimal comma as typed too: the refusal names it.
                EXPECT_EQ(boxes()[3], typed.substr(0, leave))
                    << "the text as typed while the refusal is said";
                EXPECT_EQ(
                    std::string(said->getTitleForState(fw::extension::CCControlStateNormal)->getCString()),
                    c.said);
                const bool outOfRange = std::string(c.said) == range;
                EXPECT_EQ(said->shownCause(),
                          outOfRange      ? "Type a figure in that range, like 12.5"
                          : typed.empty() ? "Type one: a delay is 0 to 100 ms, like 12.5"
                                          : "Type digits and one point: a delay is 0 to 100 ms, like 12.5");
                EXPECT_TRUE(said->awaitsDismissal());
                expectMendableThenEscape(ms, typed.substr(0, leave), "5.25");
            }
            settle(0);
            const std::vector<std::string> expected =
                c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{};
            EXPECT_EQ(written("Mid Outputs Delay"), expected);
            said->endMessage(false);
        }
    }
}

// The box shows the unit's value rounded for show: Return on it unedited must not send that rounding
// back and move the unit.
TEST_F(DelayUnitTest, ReturnOnABoxTheUserDidNotEditSendsNothing) {
    openShown(kOutput, 2);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMSMid");
    ASSERT_NE(ms, nullptr);
    fake->changeValue(amountOf("Mid Outputs Delay"), "\\$", {"5.2468ms"});
    ASSERT_TRUE(frameUntil([&] { return boxes()[3] == "5.25"; })) << boxes()[3];
    fake->clearLog();
    typeKeys(ms, "\r");
    settle(0);
    EXPECT_EQ(written("Mid Outputs Delay"), std::vector<std::string>{});
    EXPECT_EQ(boxes()[3], "5.25");
}

TEST_F(DelayUnitTest, ALeftBoxSendsWhatItHeldAUnitButtonSendsItsUnitAndEachObjectWritesItsOwn) {
    openShown(kOutput, 1);
    // A figure left with its point and no fraction yet goes out as the whole number.
    RZ4TextBox* ft = component<RZ4TextBox>("TextBoxFTHigh");
    ft->setContentText("");
    type(ft, "12.");
    ft->setFocus(false);
    ASSERT_TRUE(fake->waitUntil([&] { return !written("High Outputs Delay").empty(); }));
    EXPECT_EQ(written("High Outputs Delay"), (std::vector<std::string>{"12ft"}));
    ASSERT_TRUE(frameUntil([&] { return boxes()[1] == "12.00"; }));

    // A unit button on a box typed empty sends nothing, the keyboard goes and the empty box waits
    // to be mended, Escape showing the unit's figure again; on a box typed into it sends once,
    // though its touch ended the focus first.
    RZ4TextBox* mt = component<RZ4TextBox>("TextBoxMTHigh");
    const std::string shown = mt->getContentText();
    fake->clearLog();
    mt->setFocus(true);
    while (mt->getCharCount() > 0) mt->deleteBackward();
    press(component<RZ4ControlButton>("setMTHigh"));
    EXPECT_FALSE(mt->isAttachedWithIME());
    expectMendableThenEscape(mt, "", shown);
    mt->setContentText("");
    type(mt, "2");
    mt->setFocus(false);
    press(component<RZ4ControlButton>("setMTHigh"));
    settle(2);
    EXPECT_EQ(written("High Outputs Delay"), (std::vector<std::string>{"2m"}));

    // A Low box writes to the Low delay.
    fake->clearLog();
    RZ4TextBox* low = component<RZ4TextBox>("TextBoxMSLow");
    low->setContentText("");
    type(low, "3\r");
    settle(0);
    EXPECT_EQ(written("Low Outputs Delay"), (std::vector<std::string>{"3ms"}));
    EXPECT_EQ(written("Mid Outputs Delay").size(), 0u);
}

/// The world centre of a node.
fw::CCPoint centreOf(fw::CCNode* node) {
    const fw::CCRect frame = node->boundingBox();
    return node->getParent()->convertToWorldSpace(
        fw::CCPoint(frame.origin.x + frame.size.width / 2.f, frame.origin.y + frame.size.height / 2.f));
}

/// A node's frame in world points.
fw::CCRect worldFrame(fw::CCNode* node) {
    const fw::CCRect frame = node->boundingBox();
    const fw::CCPoint low = node->getParent()->convertToWorldSpace(frame.origin);
    return fw::CCRect(low.x, low.y, frame.size.width, frame.size.height);
}

// The refusal's message keeps clear of the box being mended, and a tap on it or beside it closes it
// and is spent there (the Low "+" does not step its delay); closed, it stays closed, and the box has
// the focus back with its text selected.
TEST_F(DelayUnitTest, ATapOnTheRefusalOrBesideItClosesItAndPressesNothingBeneath) {
    openShown(kOutput, 2);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMSMid");
    auto* lowPlus = component<OV4ButtonBump>("DelayRightLow");
    ASSERT_NE(ms, nullptr);
    ASSERT_NE(lowPlus, nullptr);
    const std::string low = amountOf("Low Outputs Delay");
    for (bool onIt : {true, false}) {
        SCOPED_TRACE(onIt ? "on it" : "on the Low \"+\"");
        erase(ms);
        typeKeys(ms, "abc\r");
        RZ4MessageBox* said = screen()->messageBox;
        ASSERT_TRUE(said->awaitsDismissal());
        EXPECT_FALSE(worldFrame(said).intersectsRect(worldFrame(ms))) << "the box being mended shows";
        step(0.1f);
        fake->clearLog();
        screenstest::tapAt(onIt ? centreOf(said) : centreOf(lowPlus));
        EXPECT_FALSE(said->isActive());
        ASSERT_TRUE(frameUntil([&] { return RZ4TextBox::hasFocus == ms; }));
        EXPECT_EQ(std::string(ms->getContentText()), "abc");
        EXPECT_EQ(ms->getSelectionEnd() - ms->getSelectionStart(), 3u);
        step(0.1f);
        step(0.1f);
        EXPECT_FALSE(said->isActive()) << "closed, it stays closed";
        settle(2);
        for (auto const& line : fake->receivedLines())
            EXPECT_NE(line.text.rfind("bump \"" + low, 0), 0u) << line.text;
        escape();
    }
}

TEST_F(DelayUnitTest, AFigureNotYetEnteredIsSentBeforeATouchElsewhereActsAndWhenTheScreenIsLeft) {
    openShown(kOutput, 1);
    const std::string high = amountOf("High Outputs Delay");

    // "+" takes its touch before the box could see it: the figure goes first, then the step.
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMSHigh");
    ms->setContentText("");
    typeKeys(ms, "6,5");
    screenstest::tapAt(centreOf(component<OV4ButtonBump>("DelayRightHigh")));
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    ASSERT_TRUE(fake->waitUntil([&] { return std::abs(fake->variable(high).units - 7.5) < 1e-6; }))
        << fake->variable(high).units;
    std::vector<std::string> order;
    for (auto const& line : fake->receivedLines())
        if (line.text.rfind("set \"" + high, 0) == 0 || line.text.rfind("bump \"" + high, 0) == 0)
            order.push_back(line.text.substr(0, line.text.find(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"set", "bump"}));
    EXPECT_EQ(written("High Outputs Delay"), (std::vector<std::string>{"6.5ms"}));

    // The menu bar's "Home" tile: the figure goes out before the screen does.
    fake->clearLog();
    RZ4TextBox* mid = component<RZ4TextBox>("TextBoxMSMid");
    mid->setContentText("");
    typeKeys(mid, "3,3");
    screenstest::tapAt(fw::CCPoint(644.f, 768.f - 30.f));
    ASSERT_TRUE(fake->waitUntil([&] { return !written("Mid Outputs Delay").empty(); }));
    EXPECT_EQ(written("Mid Outputs Delay"), (std::vector<std::string>{"3.3ms"}));
    ASSERT_TRUE(frameUntil([&] { return mainScene->getCurrentScreen() == kHome; }));

    // Leaving without a touch (as the unit's own change of screen does) sends it too.
    openShown(kOutput, 3);
    RZ4TextBox* low = component<RZ4TextBox>("TextBoxFTLow");
    low->setContentText("");
    typeKeys(low, "2,5");
    open(kHome);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    ASSERT_TRUE(fake->waitUntil([&] { return !written("Low Outputs Delay").empty(); }));
    EXPECT_EQ(written("Low Outputs Delay"), (std::vector<std::string>{"2.5ft"}));
}

TEST_F(DelayUnitTest, TheInputScreenWritesTheBackLineDelayAndABoxWithoutALabelNever) {
    openShown(kInput, 0);
    RZ4TextBox* ft = component<RZ4TextBox>("TextBoxFT");
    ft->setContentText("");
    type(ft, "7\r");
    settle(0);
    EXPECT_EQ(written("Back Line Delay"), (std::vector<std::string>{"7ft"}));

    usePanels({{"PreDelay", R"(<Settings gridX="1024" gridY="768"/><Panel>
                   <TextBox id="TextBoxMS" inputMode="decimal" fontFile="Fonts/HelMid24pt.fnt" pos="200,250;170,48"/>
                   <Button id="setMS" labelText="Set" pos="200,180;120,44"/>
                   <Label id="feet" text="ft" fontFile="Fonts/HelMid24pt.fnt" pos="295,250;50,40"/>
                 </Panel>)"}});
    open(kHome);
    ASSERT_NE(open(kInput, 0), nullptr);
    EXPECT_EQ(screen()->unitLabels[0], nullptr);
    ASSERT_NE(screen()->unitLabels[1], nullptr);
    EXPECT_EQ(screen()->textBoxes[1], nullptr);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMS");
    ASSERT_TRUE(frameUntil([&] { return !std::string(ms->getContentText()).empty(); }));  // the unit answered
    fake->clearLog();
    ms->setContentText("");
    type(ms, "4\r");
    press(component<RZ4ControlButton>("setMS"));
    // A write that did go out would be seen by now: a write to another object, sent after, is.
    ASSERT_NE(screen()->amountTextControls[0], nullptr);
    screen()->amountTextControls[0]->setValue("probe");
    ASSERT_TRUE(frameUntil([&] { return !written("Back Line Delay").empty(); }));
    EXPECT_EQ(written("Back Line Delay"), (std::vector<std::string>{"probe"}));
}

TEST_F(DelayUnitTest, AFigureBeyondTheUnitsRangeIsRefusedUnsentAndEscapeTakesAnEditBackUnsent) {
    openShown(kInput, 0);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMS");
    ms->setContentText("");
    type(ms, "100\r");
    ASSERT_TRUE(frameUntil([&] { return boxes()[0] == "100.00"; }));
    // The range comes with the report's percent, which may follow its text by a frame.
    ASSERT_TRUE(frameUntil([&] {
        for (const char* id : {"TextBoxMS", "TextBoxFT", "TextBoxMT"})
            if (component<RZ4TextBox>(id)->getNumberRule().highest == HUGE_VAL) return false;
        return true;
    }));
    const std::vector<std::string> atMaximum = boxes();

    // Past the maximum nothing goes to the unit: the box shows the unit's figure again and the
    // screen names the range, in the box's own unit.
    struct Case {
        const char* box;
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"TextBoxMS", "150\r", "A delay is 0 to 100 ms"},
        {"TextBoxMS", "100,01\r", "A delay is 0 to 100 ms"},
        {"TextBoxMS", "99999\r", "A delay is 0 to 100 ms"},
        {"TextBoxMS", "123456789012345678901234567890\r", "A delay is 0 to 100 ms"},
        {"TextBoxFT", "113\r", "A delay is 0 to 112.53 ft"},
        {"TextBoxMT", "34.31\r", "A delay is 0 to 34.3 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        RZ4TextBox* box = component<RZ4TextBox>(c.box);
        erase(box);
        typeKeys(box, c.typed);
        std::string typed = c.typed;
        typed.pop_back();
        const size_t at = size_t(box == ms ? 0 : box == component<RZ4TextBox>("TextBoxFT") ? 1 : 2);
        std::vector<std::string> shown = atMaximum;
        shown[at] = typed;
        EXPECT_EQ(boxes(), shown);
        RZ4MessageBox* said = screen()->messageBox;
        ASSERT_TRUE(said->isActive());
        EXPECT_EQ(std::string(said->getTitleForState(fw::extension::CCControlStateNormal)->getCString()),
                  c.said);
        EXPECT_EQ(said->shownCause(), "Type a figure in that range, like 12.5");
        expectMendableThenEscape(box, typed, atMaximum[at]);
    }

    // Escape takes the typed figure back; the touch that would have sent it sends nothing.
    ms->setFocus(true);
    while (*ms->getContentText()) ms->deleteBackward();
    typeKeys(ms, "42");
    escape();
    EXPECT_EQ(boxes(), atMaximum);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    screenstest::tapAt(centreOf(component<RZ4TextBox>("TextBoxFT")));
    component<RZ4TextBox>("TextBoxFT")->setFocus(false);
    settle(0);
    EXPECT_EQ(written("Back Line Delay"), (std::vector<std::string>{"100ms"}));
}

// The range comes with the unit's reports of the delay: a delay at 0 tells nothing of it, so a box
// takes any figure until a report above 0 has come; the range learned stays when the delay goes
// back to 0. Figures at the bounds are taken.
TEST_F(DelayUnitTest, TheRangeIsLearnedFromTheUnitsReportsAndItsBoundsAreTaken) {
    openShown(kInput, 0);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMS");
    struct Step {
        const char* typed;  // then Return
        const char* sent;   // null: refused
        const char* shows;  // the milliseconds box once the unit has answered
    };
    const Step steps[] = {
        {"0", "0ms", "0.00"},                // the lower bound
        {"100", "100ms", "100.00"},          // the upper bound, learned from the start's 10 ms
        {"100.001", "100.001ms", "100.00"},  // within the unit's rounding: the unit makes it 100
        {"-1", nullptr, "100.00"},
        {"0", "0ms", "0.00"},
        {"250", nullptr, "0.00"},  // a delay at 0 keeps the range learned before
        {"12.5", "12.5ms", "12.50"},
    };
    std::vector<std::string> sent;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        erase(ms);
        typeKeys(ms, std::string(s.typed) + "\r");
        EXPECT_EQ(screen()->messageBox->isActive(), !s.sent);
        if (!s.sent) expectMendableThenEscape(ms, s.typed, s.shows);
        if (s.sent) sent.push_back(s.sent);
        ASSERT_TRUE(frameUntil([&] { return boxes()[0] == s.shows; })) << boxes()[0];
    }
    settle(0);
    EXPECT_EQ(written("Back Line Delay"), sent);
}
// Another client moves the delay while the user types in a box: Escape, or a refused entry, brings
// back the unit's figure as it is then, not the one the box held when the edit began.
TEST_F(DelayUnitTest, EscapeOrARefusalShowsTheUnitsFigureOfTheLatestReport) {
    struct Case {
        int screen, index;
        const char* box;
        size_t at;          ///< the box's place among the screen's boxes
        const char* typed;  ///< then the other client's change
        bool enter;         ///< Return (refused), else Escape
        const char* moved;  ///< the other client's figure, in ms
        const char* shows;  ///< the box after Escape
    };
    const Case cases[] = {
        {kOutput, 2, "TextBoxMSMid", 3, "7", false, "60ms", "60.00"},
        {kOutput, 2, "TextBoxMSMid", 3, "e3", true, "70ms", "70.00"},
        {kInput, 0, "TextBoxFT", 1, "7", false, "40ms", "45.01"},
        {kInput, 0, "TextBoxMS", 0, "e3", true, "70ms", "70.00"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed + (c.enter ? " Return" : " Escape"));
        open(kHome);
        openShown(c.screen, c.index);
        const char* object = c.screen == kInput ? "Back Line Delay" : "Mid Outputs Delay";
        RZ4TextBox* box = component<RZ4TextBox>(c.box);
        ASSERT_NE(box, nullptr);
        erase(box);
        typeKeys(box, c.typed);
        fake->changeValue(amountOf(object), "\\$", {c.moved});
        // The other boxes follow the report; the one being typed in keeps the edit.
        const size_t other = c.at % 3 == 0 ? c.at + 1 : c.at - 1;
        const std::string before = boxes()[other];
        ASSERT_TRUE(frameUntil([&] { return boxes()[other] != before; }));
        EXPECT_EQ(std::string(box->getContentText()), c.typed);
        if (c.enter) {
            typeKeys(box, "\r");
            EXPECT_EQ(boxes()[c.at], c.typed) << "the text as typed while the refusal is said";
            expectMendableThenEscape(box, c.typed, c.shows);
        } else {
            escape();
        }
        EXPECT_EQ(boxes()[c.at], c.shows);
        step(0.1f);
        step(0.1f);
        EXPECT_EQ(boxes()[c.at], c.shows) << "and stays so";
        settle(c.screen == kInput ? 0 : 1);
        EXPECT_EQ(written(object), std::vector<std::string>{}) << "nothing was sent";
    }
}

// Tab sends the box's figure and selects the next box of the same delay; the unit's answer fills
// that box too, which keeps it all selected, so the next key replaces it.
TEST_F(DelayUnitTest, TabIntoTheNextBoxKeepsItsSelectionThroughTheUnitsAnswer) {
    openShown(kInput, 0);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMS");
    RZ4TextBox* ft = component<RZ4TextBox>("TextBoxFT");
    erase(ms);
    typeKeys(ms, "12.5");
    ms->focusNextField(false);
    ASSERT_EQ(RZ4TextBox::hasFocus, ft);
    ASSERT_TRUE(frameUntil([&] { return boxes()[1] == "14.07"; }));
    EXPECT_EQ(RZ4TextBox::hasFocus, ft);
    EXPECT_EQ(ft->getSelectionStart(), 0u);
    EXPECT_EQ(ft->getSelectionEnd(), 5u) << "all of the unit's figure selected";
    typeKeys(ft, "3");
    EXPECT_EQ(std::string(ft->getContentText()), "3");
    // An edited box keeps its text, and its caret, through a report.
    fake->changeValue(amountOf("Back Line Delay"), "\\$", {"20ms"});
    ASSERT_TRUE(frameUntil([&] { return boxes()[0] == "20.00"; }));
    EXPECT_EQ(std::string(ft->getContentText()), "3");
    typeKeys(ft, "\r");
    settle(0);
    EXPECT_EQ(written("Back Line Delay"), (std::vector<std::string>{"12.5ms", "3ft"}));
}

// A refused entry stays in its box, selected; once its message is closed the box has the focus
// back, so that one key mends it, until the user mends it or Escape takes it back: also after a
// touch or Tab that gave another box the focus.
TEST_F(DelayUnitTest, ARefusedEntryStaysSelectedAndHasTheFocusOnceItsMessageIsClosed) {
    openShown(kInput, 0);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMS");
    RZ4TextBox* ft = component<RZ4TextBox>("TextBoxFT");
    erase(ms);
    typeKeys(ms, "abc\r");
    EXPECT_EQ(std::string(ms->getContentText()), "abc");
    step(0.1f);
    step(0.1f);
    EXPECT_TRUE(screen()->messageBox->isActive()) << "the message says why until it is closed";
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr) << "and has the keys meanwhile";
    returnKey();
    EXPECT_FALSE(screen()->messageBox->isActive());
    ASSERT_TRUE(frameUntil([&] { return RZ4TextBox::hasFocus == ms; }));
    EXPECT_EQ(ms->getSelectionEnd() - ms->getSelectionStart(), 3u);
    step(0.1f);
    EXPECT_FALSE(screen()->messageBox->isActive()) << "closed, it stays closed";
    typeKeys(ms, "5\r");
    ASSERT_TRUE(frameUntil([&] { return boxes()[0] == "5.00"; }));

    // Refused again when entered unchanged.
    erase(ms);
    typeKeys(ms, "x\r");
    returnKey();
    ASSERT_TRUE(frameUntil([&] { return RZ4TextBox::hasFocus == ms; }));
    typeKeys(ms, "\r");
    EXPECT_TRUE(screen()->messageBox->isActive());
    expectMendableThenEscape(ms, "x", "5.00");

    // Tab away from a refused entry: the next box gives the keys up to the message, and the refused
    // box has them once it is closed.
    erase(ms);
    typeKeys(ms, "-1");
    ms->focusNextField(false);
    EXPECT_TRUE(screen()->messageBox->isActive());
    step(0.1f);
    step(0.1f);
    EXPECT_NE(RZ4TextBox::hasFocus, ft);
    expectMendableThenEscape(ms, "-1", "5.00");
    settle(0);
    EXPECT_EQ(written("Back Line Delay"), (std::vector<std::string>{"5ms"}));
}

// Keys typed while the refusal is said, as the window hands them on: one that edits closes the
// message and reaches the box, typing over its selected text; Return closes the message as ever.
TEST_F(DelayUnitTest, AKeyTypedWhileARefusalIsSaidClosesItAndReachesTheBox) {
    openShown(kInput, 0);
    RZ4TextBox* ms = component<RZ4TextBox>("TextBoxMS");
    fw::CCIMEDispatcher* keys = fw::CCIMEDispatcher::sharedDispatcher();
    struct Case {
        const char* name;
        std::function<void()> key;
        std::string text;  // the box's, after the key
        bool focusAtOnce;  // else the frame after, with the refused text still selected
    };
    const Case cases[] = {
        {"a figure types over the refused text", [&] { keys->dispatchInsertText("7", 1); }, "7", true},
        {"Backspace removes it", [&] { keys->dispatchDeleteBackward(); }, "", true},
        {"End keeps it, the caret after it", [&] { keys->dispatchMoveCaret(fw::CCIMECaretMove::End, false); },
         "abc", true},
        {"Return only closes the message", [&] { keys->dispatchInsertText("\r", 1); }, "abc", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        erase(ms);
        typeKeys(ms, "abc\r");
        step(0.1f);
        ASSERT_TRUE(screen()->messageBox->awaitsDismissal());
        ASSERT_EQ(RZ4TextBox::hasFocus, nullptr);
        c.key();
        EXPECT_FALSE(screen()->messageBox->isActive()) << "the key closed it";
        if (c.focusAtOnce) {
            EXPECT_EQ(RZ4TextBox::hasFocus, ms);
            EXPECT_FALSE(ms->hasSelection());
        } else {
            ASSERT_TRUE(frameUntil([&] { return RZ4TextBox::hasFocus == ms; }));
            EXPECT_EQ(ms->getSelectionEnd() - ms->getSelectionStart(), 3u);
        }
        EXPECT_EQ(std::string(ms->getContentText()), c.text);
        step(0.1f);
        EXPECT_EQ(RZ4TextBox::hasFocus, ms) << "the box keeps the keys";
        ms->keyEscapeClicked();
    }
    erase(ms);
    typeKeys(ms, "7\r");
    settle(0);
    EXPECT_EQ(written("Back Line Delay"), (std::vector<std::string>{"7ms"}));
}

TEST_F(DelayUnitTest, EachOutputRowsControlsActOnTheirObjectAndMoveOnlyWithItsReport) {
    openShown(kOutput, 3);
    for (int k = 0; k < 3; ++k) {
        const std::string suffix = DelayLayer::contexts[k];
        const std::string object = std::string(R"(\\Preset\)") + DelayLayer::objects[k] + R"(\SV\)";
        SCOPED_TRACE(suffix);
        auto* onOff = component<OV4Button>("OnOffButton" + suffix);
        ASSERT_NE(onOff, nullptr);
        ASSERT_TRUE(
            frameUntil([&] { return onOff->getState() == fw::extension::CCControlStateHighlighted; }));
        onOff->sendActionsForControlEvents(fw::extension::CCControlEventTouchDown);
        ASSERT_TRUE(fake->waitForLine("set \"" + object + "Delay\\f\" \"0\""));
        EXPECT_EQ(onOff->getState(), fw::extension::CCControlStateHighlighted);
        ASSERT_TRUE(frameUntil([&] { return onOff->getState() == fw::extension::CCControlStateNormal; }));

        auto* slider = component<OV4Slider>("DelaySlider" + suffix);
        const float before = slider->getValue();
        fake->clearLog();
        component<OV4ButtonBump>("DelayRight" + suffix)
            ->sendActionsForControlEvents(fw::extension::CCControlEventTouchDown);
        ASSERT_TRUE(fake->waitUntil([&] {
            for (auto const& line : fake->receivedLines())
                if (line.text.rfind("bump \"" + object + "Amount", 0) == 0) return true;
            return false;
        }));
        // The unit moved the delay a step; the slider follows its report.
        ASSERT_TRUE(
            fake->waitUntil([&] { return float(fake->variable(object + "Amount").percent) != before; }));
        const float bumped = float(fake->variable(object + "Amount").percent);
        ASSERT_TRUE(frameUntil([&] { return std::abs(slider->getValue() - bumped) < 0.01f; }));
        fake->changeValue(object + "Amount", "\\%", {"40"});
        ASSERT_TRUE(frameUntil([&] { return std::abs(slider->getValue() - 40.f) < 0.01f; }));
        slider->setValue(60.f);
        ASSERT_TRUE(fake->waitUntil([&] { return fake->variable(object + "Amount").percent == 60.0; }));
        ASSERT_TRUE(frameUntil([&] { return std::abs(slider->getValue() - 60.f) < 0.01f; }));
    }
}

#endif

}  // namespace
