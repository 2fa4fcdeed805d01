// The wizard screen against the fake unit: which page the unit's step shows, what each page binds
// and writes, its texts, signal lights and knob, its buttons, and the shipped page files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/binding/ControlSVT.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "graphs/PEQGraph.h"
#include "shell/RZ4MessageBox.h"
#include "tests/wizard/WizardScreenTestSupport.h"
#include "wizard/KnobAdjust.h"

namespace {

using wizardtest::choicePath;
using wizardtest::meterPath;
using wizardtest::unitPath;
using wizardtest::wizardPath;

// Drives the wizard screen from both ends: the unit's variables are changed to see which page
// comes up and what it shows, and buttons are pressed to see what reaches the unit. unitStep()
// changes the page the way the unit does, while show() asks for a page by its number. tick() then
// runs the page's regular work, which fills texts, lights, knob and buttons from its bindings. The
// link answers with a delay, so checks either pump until a value has arrived or wait a fixed time
// before they claim that nothing was sent.
class WizardLayerTest : public wizardtest::WizardScreenTest {
protected:
    // A missing label gives a text of its own, so a comparison fails with a readable message
    // instead of reading a null pointer.
    std::string label(std::string const& id) {
        auto* l = component<fw::CCLabelBMFont>(id);
        return l ? l->getString() : "<no label>";
    }
    /// The unit's step changes; frames run until the scene has acted on it.
    void unitStep(std::string const& name) {
        unit->unit.changeValue(wizardPath("WizardState"), "", {name});
        // Waits for the value in the scene's own binding first. The frame after that is the one in
        // which the scene acts on the step.
        ASSERT_TRUE(pump([&] { return valueOf(*mainScene->getWizardStateSV()) == name; })) << name;
        step();
    }
    /// Every meter reads the texts given (High, Mid, Low left, then right) on the page's bindings.
    void meters(std::vector<std::string> const& texts) {
        // The order must match the page's meter bindings, since name i is read back from binding
        // firstMeterIndex + i. The page shown must have meters, and `texts` must hold six entries.
        char const* names[6] = {"HighLeftOutput",  "MidLeftOutput",  "LowLeftOutput",
                                "HighRightOutput", "MidRightOutput", "LowRightOutput"};
        for (int i = 0; i < 6; ++i) {
            fakeunit::UnitVariable v = wizardtest::textVariable(meterPath(names[i]), texts[i]);
            unit->unit.setVariable(v);
        }
        WizardLayer* p = page();
        ASSERT_TRUE(pump([&] {
            bool all = true;
            for (int i = 0; i < 6; ++i) {
                OV4GuiSVString& b = *p->boundSVs[p->firstMeterIndex + i];
                if (valueOf(b) != texts[i]) {
                    all = false;
                    // A meter is read by polling, so each pass asks again for those that do not
                    // show their text yet. Waiting alone would not bring the new readings in.
                    b.getTypedControlSV()->requestMeterValue(true);
                }
            }
            return all;
        }));
    }
    bool imageShows(char const* id, char const* image) {
        auto* sprite = component<fw::CCSprite>(id);
        // The texture cache gives one texture per file name, so comparing the pointers tells which
        // image the sprite shows.
        return sprite && sprite->getTexture() == fw::CCTextureCache::sharedTextureCache()->addImage(image);
    }
};

// --- Pages ---------------------------------------------------------------------------------

TEST_F(WizardLayerTest, EachSubStateHasItsPanelFile) {
    // The first page, some in between and the last one, with the numbers just outside the range
    // giving null below.
    const std::pair<int, char const*> cases[] = {{1, "Wizard/EQ/PromptRunAutoEQWizard"},
                                                 {67, "Wizard/Setup/SelectHighAmplifierMaxAnalogInputQarvo"},
                                                 {100, "Wizard/ZRN/ZRNResult"},
                                                 {102, "Wizard/ManageTunings"},
                                                 {103, "Wizard/MenuMain"},
                                                 {104, "Wizard/MenuSetup"},
                                                 {105, "Wizard/MenuOptions"}};
    for (auto const& c : cases) EXPECT_STREQ(WizardLayer::panelName(c.first), c.second) << c.first;
    EXPECT_EQ(WizardLayer::panelName(0), nullptr);
    EXPECT_EQ(WizardLayer::panelName(106), nullptr);
}

TEST_F(WizardLayerTest, EveryShippedPageLoadsItsOwnFileWithTheComponentsItsPageUses) {
    std::vector<std::string> diagnostics;
    // Gathers what the loader reports while every page is built. The handler refers to a local
    // vector, so it has to be taken out again before the test ends.
    PanelLoader::getInstance()->setDiagnosticHandler([&](std::string const& d) { diagnostics.push_back(d); });
    for (int n = 1; n <= 105; ++n) {
        if (WizardLayer::chooserPage(n) || n == 102) continue;  // the equipment and tunings pages
        WizardLayer* p = show(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p->pageState, n);
        EXPECT_EQ(component<fw::CCNode>("Wizard404"), nullptr);
        std::vector<std::string> ids;
        if (n <= 101) ids = {"BackButton", "CancelButton"};
        if (n == 16 || n == 24 || n == 33) ids.push_back("Text1");
        if (n == 23 || n == 31) ids.insert(ids.end(), {"Text1", "Text2"});
        // Pages with meters show one light image for the left side and one for the right.
        if (p->firstMeterIndex >= 0) ids.insert(ids.end(), {"Image1", "Image2"});
        if (n == 66 || n == 71 || n == 77) ids.push_back("Knob");
        if (n == 88) ids.push_back("ErrorMessage");
        if (n == 44) ids.insert(ids.end(), {"ResponseButton", "TargetButton", "RoomButton"});
        for (std::string const& id : ids) EXPECT_NE(component<fw::CCNode>(id), nullptr) << n << " " << id;
        // A page with answers moves on through its Choice buttons, so Next is required just where
        // there are none.
        if (n <= 101 && !p->pageSettings.count("choice1sv")) {
            EXPECT_NE(component<RZ4ControlButton>("NextButton"), nullptr) << n;
        }
    }
    PanelLoader::getInstance()->setDiagnosticHandler({});
    // Page 44's result graph is the one element allowed to be missing until the graph exists.
    for (std::string const& d : diagnostics) EXPECT_NE(d.find("PEQGraph"), std::string::npos) << d;
}

TEST_F(WizardLayerTest, TheUnitsStepChoosesThePageAndEachStepMakesANewPage) {
    unitStep("MicPosition1");
    WizardLayer* first = page();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pageState, 8);
    // Kept alive past its removal from the screen. Otherwise the next page could be allocated at
    // the same address, and comparing pointers could not tell a new page from the old one.
    first->retain();
    unitStep("NoSuchStep");
    EXPECT_EQ(page(), first) << "an unknown step leaves the page up";
    unitStep("AutoEQPlaceMic");
    ASSERT_NE(page(), nullptr);
    EXPECT_NE(page(), first);
    EXPECT_EQ(page()->pageState, 33);
    first->release();
    // A measuring step stands between the three closing steps, so that each of them has a page to
    // leave. In a row, the later ones would find the menu already up and prove nothing.
    for (char const* toMenu :
         {"StorePreset", "AutoEQPlaceMic", "QueryStoreAsPreset", "AutoEQPlaceMic", "WizardComplete"}) {
        unitStep(toMenu);
        ASSERT_NE(page(), nullptr) << toMenu;
        EXPECT_EQ(page()->pageState, std::string(toMenu) == "AutoEQPlaceMic" ? 33 : 103) << toMenu;
    }
}

TEST_F(WizardLayerTest, InactiveLeavesForAMenuOrWithWizardExitForHome) {
    // Coming to rest from a setup step leads back to the setup menu, page 104, and not to the main
    // menu.
    unitStep("SelectInput");
    unitStep("Inactive");
    EXPECT_EQ(page()->pageState, 104);
    unitStep("MicPosition1");
    unit->unit.changeValue(wizardPath("WizardExit"), "", {"Yes"});
    // The flag must have reached the scene before the step changes, because it decides where
    // "Inactive" leads: home with it, to a menu without it.
    ASSERT_TRUE(pump([&] { return inside().wizardExit; }));
    unitStep("Inactive");
    EXPECT_EQ(mainScene->getRequestedScreen(), MainScene::SCREEN_HOME);
}

// --- Bindings ------------------------------------------------------------------------------

TEST_F(WizardLayerTest, EachPageBindsItsStateVariablesInOrderWithTheMetersLast) {
    // High, mid and low for the left side, then the same for the right. signalHold and meters()
    // count in this order too.
    const std::vector<std::string> six = {meterPath("HighLeftOutput"), meterPath("MidLeftOutput"),
                                          meterPath("LowLeftOutput"),  meterPath("HighRightOutput"),
                                          meterPath("MidRightOutput"), meterPath("LowRightOutput")};
    // Appends the six meters after the page's other variables, which is where firstMeterIndex
    // expects them: 0 on a page with meters alone, 1 behind one text, and -1 on a page that has
    // none.
    auto with = [&](std::vector<std::string> first, bool meters) {
        if (meters) first.insert(first.end(), six.begin(), six.end());
        return first;
    };
    struct Case {
        int page;
        std::vector<std::string> paths;
        int firstMeter;
    };
    const Case cases[] = {
        {9, with({}, true), 0},
        {34, with({}, true), 0},
        {16, with({wizardPath("LevelAssistOutput")}, true), 1},
        {24, with({wizardPath("LevelAssistOutput")}, true), 1},
        {23,
         {wizardPath("LevelAssistOutput"),
          unitPath("Preset", "LevelAssist", "SingleSpeakerAdjustAmountMeter")},
         -1},
        {31, {wizardPath("LevelAssistOutput"), unitPath("Preset", "LevelAssist", "AdjustAmountMeter")}, -1},
        {33, with({wizardPath("CurrentMicPosition")}, true), 1},
        {66, {choicePath("HighAmplifierLevel")}, -1},
        {71, {choicePath("MidAmplifierLevel")}, -1},
        {77, {choicePath("LowAmplifierLevel")}, -1},
        {88, {wizardPath("LastLoadStatus")}, -1},
        {58, {choicePath("MainSpeaker")}, -1},
        {68, {choicePath("HighAmplifierLevel")}, -1},
        {1, {}, -1},
        {103, {}, -1},
    };
    for (Case const& c : cases) {
        // The static binding table is compared first, then the live bindings that the shown page
        // made from it.
        std::vector<std::string> table;
        for (WizardLayer::Binding const& b : WizardLayer::pageBindings(c.page))
            table.push_back(unitPath(b.virtualDevice, b.object, b.stateVariable));
        EXPECT_EQ(table, c.paths) << c.page;

        // Cleared before the page is shown, so that a line naming a path comes from this page's
        // loading.
        unit->unit.clearLog();
        WizardLayer* p = show(c.page);
        ASSERT_NE(p, nullptr) << c.page;
        EXPECT_EQ(p->firstMeterIndex, c.firstMeter) << c.page;
        ASSERT_EQ(p->boundSVs.size(), c.paths.size()) << c.page;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            EXPECT_TRUE(p->boundSVs[i]->isEnabled()) << c.page << " " << i;
            // Every binding reaches the unit at load: meters are asked for a reading (checked on the
            // first page only: a poll the page before left unanswered holds the next one back), the
            // rest subscribed.
            const bool meter = c.firstMeter >= 0 && int(i) >= c.firstMeter;
            // `&c == cases` holds for the first case, page 9, alone.
            if (!meter || &c == cases) {
                EXPECT_TRUE(unit->unit.waitUntil([&] { return linesNaming(c.paths[i]) > 0; }))
                    << c.page << " " << c.paths[i];
            }
        }
    }
}

TEST_F(WizardLayerTest, MetersAreAskedForAgainEveryTick) {
    show(9);
    meters({"-80", "-80", "-80", "-80", "-80", "-80"});
    // Cleared after meters() has done its own polling, so that the requests seen below are those
    // of the tick.
    unit->unit.clearLog();
    tick();
    for (char const* m : {"HighLeftOutput", "LowRightOutput"})
        EXPECT_TRUE(unit->unit.waitUntil([&] { return linesNaming(meterPath(m)) > 0; })) << m;
}

// --- Texts ---------------------------------------------------------------------------------

TEST_F(WizardLayerTest, TheLevelCheckNamesTheOutputBeingLevelled) {
    // The names are matched with their letter case, so "lowsub" is as unknown as "Bass". The
    // subwoofer output reads "sub" without a side, the others side first and then band.
    const std::pair<char const*, char const*> cases[] = {{"LowSub", "Checking sub level..."},
                                                         {"MidLeft", "Checking left mid level..."},
                                                         {"HighRight", "Checking right high level..."},
                                                         {"lowsub", "Checking unknown level..."},
                                                         {"Bass", "Checking unknown level..."}};
    for (int pageNumber : {16, 24}) {
        show(pageNumber);
        for (auto const& c : cases) {
            unitSays(wizardPath("LevelAssistOutput"), c.first);
            tick();
            EXPECT_EQ(label("Text1"), c.second) << pageNumber << " " << c.first;
        }
    }
}

TEST_F(WizardLayerTest, TheAdjustPageRoundsTheAmountAndKeepsItsTextForAnUnreadableOne) {
    show(23);
    unitSays(wizardPath("LevelAssistOutput"), "HighLeft");
    const std::string amount = unitPath("Preset", "LevelAssist", "SingleSpeakerAdjustAmountMeter");
    // The order matters, because an unreadable amount keeps the text of the case before it: "nan",
    // "1e300", "-inf" and "loud" all leave the "Turn up 3 dB." that 2.5 gave. The sign picks the
    // direction before rounding, so -0.4 turns down by 0, and halves round away from zero, so 2.5
    // gives 3 and -7.5 gives 8. A unit behind the number is ignored.
    const std::pair<char const*, char const*> cases[] = {
        {"-2.6", "Turn down 3 dB."},   {"2.4", "Turn up 2 dB."},  {"-0.4", "Turn down 0 dB."},
        {"0", "Turn up 0 dB."},        {"2.5", "Turn up 3 dB."},  {"nan", "Turn up 3 dB."},
        {"1e300", "Turn up 3 dB."},    {"-inf", "Turn up 3 dB."}, {"loud", "Turn up 3 dB."},
        {"-7.5 dB", "Turn down 8 dB."}};
    for (auto const& c : cases) {
        unitSays(amount, c.first, 1);
        tick();
        EXPECT_EQ(label("Text1"), "Adjust your left high amp level.") << c.first;
        EXPECT_EQ(label("Text2"), c.second) << c.first;
    }
    EXPECT_EQ(WizardLayer::speakerWord("LowRight"), "right low");
}

TEST_F(WizardLayerTest, TheMicrophonePageShowsThePositionNumberOrTheUnitsTextWhole) {
    show(33);
    // Long enough to show that the unit's text is not cut to some fixed length on its way to the
    // label.
    const std::string longText(1000, 'x');
    // Number words turn into digits, and a text that is not such a word is shown as it came.
    const std::pair<std::string, std::string> cases[] = {
        {"Three", "Start measurement for mic position 3."},
        {"One", "Start measurement for mic position 1."},
        {"5", "Start measurement for mic position 5."},
        {longText, "Start measurement for mic position " + longText + "."}};
    for (auto const& c : cases) {
        unitSays(wizardPath("CurrentMicPosition"), c.first);
        tick();
        EXPECT_EQ(label("Text1"), c.second) << c.first.size();
    }
}

// A reason past the bytes the page takes, in words that leave the page room for all of them, is cut
// on a whole character and says so with "...", whatever character the limit falls in.
TEST_F(WizardLayerTest, TheErrorPageCutsAReasonPastItsLimitOnACharacterAndEndsItInDots) {
    show(88);
    // The unit's first reason has to be in before the cases start, so that a late first answer
    // cannot replace one of theirs.
    ASSERT_TRUE(pump([&] { return hasValue(*page()->boundSVs[0]); }));
    const size_t limit = WizardLayer::kNoticeBytes;
    std::string words;
    while (words.size() < limit + 100) words += "the file is missing ";
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // The dots come on top of the limit. A euro sign starting at limit - 1 would have one of its
    // three bytes inside, so the whole sign goes and limit - 1 bytes stay. Starting at limit - 3
    // it ends exactly at the limit and is kept. A reason of just the limit's length gets no dots.
    const struct {
        char const* what;
        std::string reason;
        std::string shown;
    } cases[] = {
        {"one byte past", words.substr(0, limit + 1), words.substr(0, limit) + "..."},
        {"far past", words, words.substr(0, limit) + "..."},
        {"a character across the limit", words.substr(0, limit - 1) + euro + words,
         words.substr(0, limit - 1) + "..."},
        {"a character ending at the limit", words.substr(0, limit - 3) + euro + words,
         words.substr(0, limit - 3) + euro + "..."},
        {"exactly the limit", words.substr(0, limit), words.substr(0, limit)},
    };
    for (auto const& c : cases) {
        unitSays(wizardPath("LastLoadStatus"), c.reason);
        tick();
        EXPECT_EQ(label("ErrorMessage"), c.shown) << c.what;
    }
}

// The unit sets its reason before it goes to its error step: the page of that step shows it from its
// first frame, before the page has ticked once.
TEST_F(WizardLayerTest, TheErrorPageShowsTheUnitsReasonFromItsFirstFrame) {
    // Another page comes first, so that page 88 is built by the unit's step and after the reason
    // was set.
    show(86);
    const std::string reason = "The speaker file 'Lanterne Arc C8' of the main speakers is missing";
    unit->unit.changeValue(wizardPath("LastLoadStatus"), "", {reason});
    unitStep("DisplayError");
    ASSERT_EQ(page()->pageState, 88);
    // No tick() has run on this page, so the text has to come from building it. An empty page that
    // fills a moment later would fail here.
    EXPECT_EQ(label("ErrorMessage"), reason);
}

TEST_F(WizardLayerTest, TheErrorPageShowsTheLastLoadStatusAndTheKnobPagesTheAmplifierLevel) {
    show(88);
    ASSERT_TRUE(pump([&] { return hasValue(*page()->boundSVs[0]); }));
    tick();
    EXPECT_EQ(label("ErrorMessage"), "Speaker file missing");
    unitSays(wizardPath("LastLoadStatus"), "Amplifier file damaged");
    tick();
    EXPECT_EQ(label("ErrorMessage"), "Amplifier file damaged");

    // A long reason runs in lines within the page, between its title and its buttons; one too long
    // for that room ends in "...".
    auto* error = component<fw::CCLabelBMFont>("ErrorMessage");
    auto* next = component<fw::CCNode>("NextButton");
    ASSERT_TRUE(error && next);
    // The top edge of the Next button in screen coordinates, where y grows upwards. The reason has
    // to stay above it.
    const float buttonsTop = next->convertToWorldSpace(fw::CCPoint(0.f, next->getContentSize().height)).y;
    std::string reason;
    while (reason.size() < 160) reason += "The amplifier file Tavel_Drive_D4_2026_01_01.zmt is damaged; ";
    reason.resize(160);
    // One word without a space, far too long for the page: it can neither be broken between words
    // nor shown whole.
    const std::string wide(3000, 'W');
    for (std::string const& text : {reason, wide}) {
        unitSays(wizardPath("LastLoadStatus"), text);
        tick();
        // Two opposite corners of the label in screen coordinates, so any scaling or anchor of the
        // label is counted in.
        const fw::CCPoint low = error->convertToWorldSpace(fw::CCPointZero);
        const fw::CCPoint high = error->convertToWorldSpace(
            fw::CCPoint(error->getContentSize().width, error->getContentSize().height));
        EXPECT_GE(low.x, 0.f) << text.size();
        EXPECT_LE(high.x, 1024.f) << text.size();
        EXPECT_GT(low.y, buttonsTop) << text.size();
        EXPECT_LT(high.y, 565.f) << text.size() << ": under the title";
        EXPECT_GT(error->getContentSize().height, 40.f) << "more than one line";
    }
    // The label still shows the wide text, the last one of the loop.
    EXPECT_EQ(label("ErrorMessage").substr(label("ErrorMessage").size() - 3), "...");
    // Shown again after the one that had to be cut: the shorter reason must come back whole,
    // without anything left over from the cut.
    unitSays(wizardPath("LastLoadStatus"), reason);
    tick();
    EXPECT_EQ(label("ErrorMessage"), reason);

    for (auto const& [pageNumber, level] : {std::pair<int, char const*>{66, "HighAmplifierLevel"},
                                            {71, "MidAmplifierLevel"},
                                            {77, "LowAmplifierLevel"}}) {
        show(pageNumber);
        unitSays(choicePath(level), "63.5");
        tick();
        auto* knob = component<KnobAdjust>("Knob");
        ASSERT_NE(knob, nullptr);
        EXPECT_FLOAT_EQ(knob->getValue(), 63.5f) << pageNumber;
        // A level that is not a number must not turn the knob to 0, as the knob stands for a real
        // amplifier setting.
        unitSays(choicePath(level), "none");
        tick();
        EXPECT_FLOAT_EQ(knob->getValue(), 63.5f) << "an unreadable level leaves the knob";
    }
}

// --- Signal lights -------------------------------------------------------------------------

TEST_F(WizardLayerTest, ALightComesOnAtMinusSixtyAndStaysForTheLoudTickAndTwoMore) {
    show(9);
    const std::string q = "-90";
    struct Tick {
        std::vector<std::string> levels;
        int highLeft, midLeft;
    };
    // A loud tick sets a light's count to 3 and a quiet one takes 1 off, down to 0. The high left
    // meter is loud at exactly -60.0, and -60.1 next to it is not, so high runs 3, 2, 1, 0 and is
    // loud again in the fifth tick. Mid is loud in the fourth and stands at 2 in the fifth.
    const Tick ticks[] = {
        {{"-60.0", "-60.1", q, q, q, q}, 3, 0}, {{q, q, q, q, q, q}, 2, 0},   {{q, q, q, q, q, q}, 1, 0},
        {{q, "-12", q, q, q, q}, 0, 3},         {{"0", q, q, q, q, q}, 3, 2},
    };
    int n = 0;
    for (Tick const& t : ticks) {
        meters(t.levels);
        tick();
        // Counted in the order of the meters, so 0 is high left and 1 is mid left.
        EXPECT_EQ(page()->signalHold[0], t.highLeft) << "tick " << n;
        EXPECT_EQ(page()->signalHold[1], t.midLeft) << "tick " << n;
        ++n;
    }
    // After the last tick high left stands at 3 and mid left at 2. A count above 0 lights the
    // band, so both show although mid is quiet by now, and the right side is dark.
    EXPECT_TRUE(imageShows("Image1", "Wizard/Auto-Levels_2spk_HighMidON.png"));
    EXPECT_TRUE(imageShows("Image2", "Wizard/Auto-Levels_2spk_Off.png"));
}

TEST_F(WizardLayerTest, HighAndLowLitShowTheirImageAndAnUnreadableMeterIsSilentAndNotAskedFor) {
    show(34);
    // High left and low left are loud, and on the right just the low one.
    meters({"-3", "-90", "-20", "-90", "-90", "-10"});
    tick();
    EXPECT_TRUE(imageShows("Image1", "Wizard/Auto-Levels_2spk_HighLowON.png"));
    EXPECT_TRUE(imageShows("Image2", "Wizard/Auto-Levels_2spk_LowON.png"));

    // The right low meter can no longer be read: it counts as silence and is not asked for.
    WizardLayer* p = page();
    // Page 34 binds nothing but meters, so binding 5 is the sixth meter, the low right one.
    p->boundSVs[5]->disable(false);
    ASSERT_FALSE(hasValue(*p->boundSVs[5]));
    // The first tick's readings come back first, so that the link polls the meters again.
    unit->unit.waitForLine("never", std::chrono::milliseconds(50));
    wizardtest::ConnectedUnit::manager().process();
    unit->unit.clearLog();
    // The first tick left this light at 3, and three ticks of silence bring it down to 0.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(p->signalHold[5], 0);
    // A request for another meter is waited for first. It shows that polling went on, without
    // which finding no request for the low right meter would mean nothing.
    EXPECT_TRUE(unit->unit.waitUntil([&] { return linesNaming(meterPath("HighLeftOutput")) > 0; }));
    EXPECT_EQ(linesNaming(meterPath("LowRightOutput")), 0);
    // One bit for each of the three bands gives eight pictures for a side, and the file of each
    // one has to exist.
    for (int bits = 0; bits < 8; ++bits)
        EXPECT_NE(fw::CCTextureCache::sharedTextureCache()->addImage(WizardLayer::signalImage(bits)), nullptr)
            << bits;
}

// --- The result graph ----------------------------------------------------------------------

TEST_F(WizardLayerTest, TheResultPagesButtonsAndCurvesStayInStep) {
    show(44);
    auto* graph = component<PEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    auto* response = component<RZ4ControlButton>("ResponseButton");
    auto* target = component<RZ4ControlButton>("TargetButton");
    auto* room = component<RZ4ControlButton>("RoomButton");
    ASSERT_TRUE(response && target && room);
    // The page opens with all three curves drawn and all three buttons lit.
    EXPECT_TRUE(graph->showResponse && graph->showTarget && graph->showRoom);
    EXPECT_TRUE(response->isSelected() && target->isSelected() && room->isSelected());

    // A press flips the curve's switch in the graph and the button's look together, within the
    // press and without waiting for a tick.
    press("ResponseButton");
    EXPECT_FALSE(graph->showResponse);
    EXPECT_FALSE(response->isSelected());
    press("ResponseButton");
    EXPECT_TRUE(graph->showResponse);
    EXPECT_TRUE(response->isSelected());
    press("RoomButton");
    EXPECT_FALSE(graph->showRoom);
    EXPECT_TRUE(graph->showTarget);

    // Each tick the buttons show the graph's switches.
    graph->showTarget = false;
    graph->showRoom = true;
    tick();
    EXPECT_FALSE(target->isSelected());
    EXPECT_TRUE(room->isSelected());
}

// --- The data-file queue -------------------------------------------------------------------

TEST_F(WizardLayerTest, EveryTickRunsOneStepOfTheDataFileQueue) {
    // A plain page that has nothing to do with data files: the queue is run by the screen's tick,
    // not by a certain page.
    show(1);
    FTPFileManager& files = *FTPFileManager::getInstance();
    files.total = 3;
    files.completed = 0;
    files.nextStage = {};
    // Empty entries are enough here, as the test counts how many are taken off and not what
    // becomes of them.
    for (int i = 0; i < 3; ++i) files.queue.push_back(nullptr);
    tick();
    EXPECT_EQ(files.queue.size(), 2u);
    tick();
    EXPECT_EQ(files.queue.size(), 1u);
    // The manager is shared by all tests, so the entry left over must not wait for the next one.
    files.queue.clear();
}

// --- Buttons -------------------------------------------------------------------------------

TEST_F(WizardLayerTest, TheButtonsWriteEventsStepsRunModesAndOpenTheMenus) {
    struct Case {
        int page;
        char const* button;
        std::vector<std::string> runAll, state, event;
        int requested;  ///< the sub-state asked for afterwards: the page of a step the unit took
    };
    // The buttons fall into three groups: those that start something write a step, with a run mode
    // before it when several wizards run in a row; Next, Back and Cancel write an event and leave
    // the page to the unit; those that open a menu write nothing and change the requested page at
    // once.
    const Case cases[] = {
        {85, "NextButton", {}, {"SetupApply"}, {}, 86},
        {1, "NextButton", {}, {}, {"Next"}, 1},
        {1, "BackButton", {}, {}, {"Previous"}, 1},
        {1, "CancelButton", {}, {}, {"Cancel"}, 1},
        {103, "WizardSelectRunAll", {"Wizards"}, {"StartSetupWizard"}, {}, 47},
        {103, "WizardSelectAutoEQ", {}, {"StartAutoEQ"}, {}, 2},
        {103, "WizardSelectZRN", {}, {"StartZRN"}, {}, 89},
        {104, "SetupSelectRunAll", {"Setup"}, {"StartSetupWizard"}, {}, 47},
        {104, "SetupSelectInput", {}, {"StartInput"}, {}, 51},
        {104, "SetupSelectGEQ", {}, {"StartGEQ"}, {}, 53},
        {104, "SetupSelectSpeakerAmp", {}, {"StartSpeaker"}, {}, 57},
        {103, "WizardSelectSetup", {}, {}, {}, 104},
        {103, "WizardSelectOptions", {}, {}, {}, 105},
        {104, "MenuBack", {}, {}, {}, 103},
        {105, "MenuBack", {}, {}, {}, 103},
    };
    for (Case const& c : cases) {
        // The unit is back at rest, so a run mode of "None" is already held and not written again.
        unit->unit.setVariable(wizardtest::textVariable(wizardPath("WizardRunAll"), "None"));
        unit->unit.setVariable(wizardtest::textVariable(wizardPath("WizardState"), "Inactive"));
        unit->unit.setVariable(wizardtest::textVariable(wizardPath("WizardEvent"), "None"));
        show(c.page);
        ASSERT_EQ(page()->pageState, c.page);
        // Cleared after the page is up, so that its loading does not count as something the button
        // sent.
        unit->unit.clearLog();
        press(c.button);
        // For the menu buttons this is 0 and the pump ends at once. The fixed wait below is then
        // what would catch a write that should not be there.
        const size_t expected = c.runAll.size() + c.state.size() + c.event.size();
        ASSERT_TRUE(pump([&] {
            return setsOf(wizardPath("WizardRunAll")).size() + setsOf(wizardPath("WizardState")).size() +
                       setsOf(wizardPath("WizardEvent")).size() >=
                   expected;
        })) << c.button;
        // Whatever else would follow has had the unit's round trip to show up.
        unit->unit.waitForLine("never", std::chrono::milliseconds(50));
        wizardtest::ConnectedUnit::manager().process();
        EXPECT_EQ(setsOf(wizardPath("WizardRunAll")), c.runAll) << c.page << " " << c.button;
        EXPECT_EQ(setsOf(wizardPath("WizardState")), c.state) << c.page << " " << c.button;
        EXPECT_EQ(setsOf(wizardPath("WizardEvent")), c.event) << c.page << " " << c.button;
        EXPECT_EQ(mainScene->getRequestedWizardState(), c.requested) << c.page << " " << c.button;
    }
}

TEST_F(WizardLayerTest, BackWritesThePagesBackStateInsteadOfTheEventWhenItHasOne) {
    show(1);
    // Set by hand in the page's settings, where a page file would give it.
    page()->pageSettings["backState"] = "PromptRunAutoEQWizard";
    unit->unit.clearLog();
    press("BackButton");
    ASSERT_TRUE(pump([&] { return !setsOf(wizardPath("WizardState")).empty(); }));
    EXPECT_EQ(setsOf(wizardPath("WizardState")), std::vector<std::string>{"PromptRunAutoEQWizard"});
    EXPECT_TRUE(setsOf(wizardPath("WizardEvent")).empty());
}

TEST_F(WizardLayerTest, MenuBackOnTheMainMenuStaysAndTagsPastTheTableDoNothing) {
    show(103);
    auto* button = component<RZ4ControlButton>("WizardSelectRunAll");
    ASSERT_NE(button, nullptr);
    unit->unit.clearLog();
    // The button is given tags that no entry of the table answers to. "Menu back" is a real one,
    // but on the main menu there is no menu above to go to.
    for (int tag : {26, 27, 1000, static_cast<int>(WizardLayer::TAG_MENU_BACK)}) {
        button->setTag(tag);
        page()->handleButton(button, fw::extension::CCControlEventTouchUpInside);
    }
    EXPECT_EQ(mainScene->getRequestedWizardState(), 103);
    unit->unit.waitForLine("never", std::chrono::milliseconds(50));
    // Compared against the whole log, so not even a request for a value may follow from these
    // presses.
    EXPECT_TRUE(unit->unit.receivedLines().empty());
}

TEST_F(WizardLayerTest, AChoiceIsWrittenThenNextOnceTheUnitHoldsItEvenAfterThePageIsGone) {
    // The unit starts out with another value, so that choosing "X" is a change that has to be
    // written and confirmed.
    unit->unit.setVariable(wizardtest::textVariable(choicePath("MainSpeaker"), "Y"));
    show(7);
    // Replaces the answer that the page file gives for Choice3, in this one page object.
    page()->pageSettings["choice3sv"] = "Node;SetupWizardCurrentChoices;MainSpeaker";
    page()->pageSettings["choice3value"] = "X";
    // Holds the unit's answer back long enough for the page to be replaced between the write and
    // its confirmation.
    unit->unit.setAnswerDelay(std::chrono::milliseconds(150));
    unit->unit.clearLog();
    press("Choice3");
    // The page goes before the unit has answered; the chain still ends with the event.
    show(103);
    ASSERT_EQ(page()->pageState, 103);
    // "Next" waits for the unit to hold the choice, since the unit may pick its next step by it.
    // That wait must not live in the page, which is gone by now.
    ASSERT_TRUE(pump([&] { return !setsOf(wizardPath("WizardEvent")).empty(); }));
    unit->unit.setAnswerDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(setsOf(choicePath("MainSpeaker")), std::vector<std::string>{"X"});
    EXPECT_EQ(setsOf(wizardPath("WizardEvent")), std::vector<std::string>{"Next"});

    // The shipped question page writes its own answer; a choice the page does not define sends nothing.
    show(7);
    unit->unit.clearLog();
    press("Choice3");
    ASSERT_TRUE(pump([&] { return !setsOf(wizardPath("WizardEvent")).empty(); }));
    EXPECT_EQ(setsOf(wizardPath("AutoEQMeasurements")), std::vector<std::string>{"4 (Best)"});
    unit->unit.clearLog();
    auto* button = component<RZ4ControlButton>("Choice1");
    // Page 7 has no fourth answer. Without a variable to write there must be no "Next" either, or
    // the wizard would move on with nothing chosen.
    button->setTag(WizardLayer::TAG_CHOICE4);
    page()->handleButton(button, fw::extension::CCControlEventTouchUpInside);
    unit->unit.waitForLine("never", std::chrono::milliseconds(50));
    wizardtest::ConnectedUnit::manager().process();
    EXPECT_TRUE(unit->unit.receivedLines().empty());
}

TEST_F(WizardLayerTest, ThePageChangesOnlyWhenTheUnitReportsItsNextStep) {
    unitStep("PromptRunAutoEQWizard");
    WizardLayer* first = page();
    // Held for the same reason as in the test of the unit's steps: a new page must not be able to
    // take over this address.
    first->retain();
    press("NextButton");
    ASSERT_TRUE(pump([&] { return !setsOf(wizardPath("WizardEvent")).empty(); }));
    // The event has reached the unit, but its step has not changed. Five frames give the screen
    // the chance to run ahead of it, which it must not take.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(page(), first);
    // Now the unit names the step itself, and this is what brings the new page.
    unitStep("StartAutoEQ");
    EXPECT_NE(page(), first);
    EXPECT_EQ(page()->pageState, 2);
    first->release();
}

}  // namespace
