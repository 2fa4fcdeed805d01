// The wizard's equipment pages against the fake unit: the list of choices asked once and put into
// the chooser, the unit's answer selected and followed, the user's row written once, the brand
// filter, and a list replaced by another of the same length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wizard/WizardScreenTestSupport.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/EquipmentDefinitionBase.h"
#include "wizard/FilterDefinitionBase.h"
#include "wizard/FilterTable.h"

namespace {

using wizardtest::choicePath;

// The attributes stand in single quotes because a choice is sent as one text, and a double quote
// inside it could not be sent.
std::string speaker(std::string const& brand, std::string const& series, std::string const& model) {
    return "<Speaker Brand='" + brand + "' Series='" + series + "' Model='" + model + "'/>";
}
std::string amplifier(std::string const& brand, std::string const& series, std::string const& model) {
    return "<Amplifier Brand='" + brand + "' Series='" + series + "' Model='" + model + "'/>";
}

// The order carries the cases: entry 0 is the unit's first answer, "Custom" comes second so that
// moving it to the top of the chooser shows, "Acme" and "acme" differ in letter case alone, and
// Acme stands before Tavel although the filter lists Tavel first.
const std::vector<std::string> kSpeakers = {
    speaker("NRV", "Arc", "Arc 12"), speaker("Custom", "Custom", "Custom"), speaker("Acme", "Stage", "S10"),
    speaker("acme", "Club", "C12"),  speaker("Tavel", "Line", "L8"),        speaker("NRV", "Arc", "Arc 15")};
const std::vector<std::string> kAmplifiers = {amplifier("NRV", "Power", "P2000"),
                                              amplifier("Tavel", "Drive", "D4"),
                                              amplifier("Custom", "Custom", "Custom")};
const std::vector<std::string> kPlain = {"+4 dBu", "0.775 V", "1.4 V"};

// Builds a variable that is answered from a list: its text is the chosen entry, while its number,
// percentage and raw value all hold that entry's index. `current` must be a valid index into
// `choices`.
fakeunit::UnitVariable choiceVariable(std::string const& sv, std::vector<std::string> const& choices,
                                      size_t current) {
    fakeunit::UnitVariable v = wizardtest::textVariable(choicePath(sv), choices[current]);
    v.isString = false;
    v.choices = choices;
    v.units = v.percent = double(current);
    v.raw = std::to_string(current);
    return v;
}

// Shows an equipment page against a unit whose variables carry lists, then drives it by hand:
// showWithList() waits for the list without ticking, and each tick() after that moves the page one
// step, first filling the chooser and then selecting the unit's answer. Selecting a row in
// `shownItems` plays the user's touch, and the unit's log tells what was written. `shownItems`
// holds the rows the brand filter leaves, `allItems` the whole list.
class WizardChooserPageTest : public wizardtest::WizardScreenTest {
protected:
    fakeunit::UnitTable table() override {
        fakeunit::UnitTable t = wizardtest::wizardUnit();
        // Speakers are answered with entry 0 and, below, amplifiers with entry 1, sensitivities
        // with entry 2 and levels with entry 0.
        for (char const* sv : {"MainSpeaker", "SubSpeaker"}) t.add(choiceVariable(sv, kSpeakers, 0));
        for (char const* band : {"High", "Mid", "Low"}) {
            const std::string b = band;
            t.add(choiceVariable(b + "Amplifier", kAmplifiers, 1));
            t.add(choiceVariable(b + "AmplifierSensitivity", kPlain, 2));
            t.add(choiceVariable(b + "AmplifierLevel", kPlain, 0));
        }
        return t;
    }
    EquipmentChooser* chooser() { return component<EquipmentChooser>("Chooser"); }
    FilterTable* filter() { return component<FilterTable>("FilterTable"); }
    /// Shows the page and, without ticking it, waits for its whole list of choices: one can arrive
    /// over several frames, and the mirror shows it as it grows. `expected` 0 stands for the list of
    /// the page's kind.
    void showWithList(int subState, size_t expected = 0) {
        // A failed ASSERT in here leaves this helper and not the test that called it.
        ASSERT_NE(show(subState), nullptr);
        WizardLayer* p = page();
        WizardLayer::ChooserPage const* entry = WizardLayer::chooserPage(subState);
        ASSERT_NE(entry, nullptr) << subState;
        // Indexed by the page's kind: 0 for speakers, 1 for amplifiers, 2 for plain texts.
        const size_t choices[] = {kSpeakers.size(), kAmplifiers.size(), kPlain.size()};
        if (expected == 0) expected = choices[entry->kind];
        ASSERT_TRUE(pump([&] {
            std::vector<OV4::KivString> enums;
            p->boundSVs.at(0)->getSVEnums(enums);
            // The value is waited for along with the list. With just one of them present, the
            // first ticks could not be counted on to fill and then select.
            return enums.size() == expected && hasValue(*p->boundSVs[0]);
        })) << subState;
    }
    std::vector<std::string> filterRows() {
        std::vector<std::string> rows;
        // Needs a page with a filter table, so it is not for the plain pages of kind 2. A row of
        // another type makes the reference cast throw, which fails the test.
        for (DefinitionBase* row : filter()->source.rows)
            rows.push_back(dynamic_cast<FilterDefinitionBase&>(*row).name);
        return rows;
    }
    std::string selectedChoice() {
        TableDataSource& rows = chooser()->shownItems;
        // Asked before getAtSelected(), which needs a selected row.
        if (rows.selectedIndex == TableDataSource::NO_INDEX) return "<none>";
        return rows.getAtSelected<EquipmentDefinitionBase>().itemText;
    }
    // Gives the place among the rows shown, which differs from the unit's order of choices, or -1
    // when no shown row has the text.
    int rowOf(std::string const& itemText) {
        auto& rows = chooser()->shownItems.rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (dynamic_cast<EquipmentDefinitionBase&>(*rows[i]).itemText == itemText) return int(i);
        return -1;
    }
    /// Lets any write the page made reach the unit.
    void settle() {
        // No line reads "never", so this waits out the whole 60 ms. A test that expects no write
        // would otherwise look at the log before a write could get there.
        unit->unit.waitForLine("never", std::chrono::milliseconds(60));
        wizardtest::ConnectedUnit::manager().process();
        SVHelper::cleanup();
    }
    int listRequests(std::string const& path) {
        int count = 0;
        // A list request is a line that starts with "lc " and names the path. The path is searched
        // for, not compared whole, because the request may carry more than the bare path.
        for (fakeunit::ReceivedLine const& line : unit->unit.receivedLines())
            count += line.text.compare(0, 3, "lc ") == 0 && line.text.find(path) != std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_F(WizardChooserPageTest, EveryEquipmentPageBindsItsChoiceAndFillsItsChooserOfTheRightKind) {
    struct Case {
        int page;
        char const* sv;
        int kind;
    };
    // Several pages ask for the same variable, such as 63 and 64. The gaps at 66, 71 and 77 are
    // real: those pages set a level with a knob and have no chooser.
    const Case cases[] = {{58, "MainSpeaker", 0},
                          {61, "SubSpeaker", 0},
                          {63, "HighAmplifier", 1},
                          {64, "HighAmplifier", 1},
                          {65, "HighAmplifierSensitivity", 2},
                          {67, "HighAmplifierSensitivity", 2},
                          {68, "HighAmplifierLevel", 2},
                          {69, "MidAmplifier", 1},
                          {70, "MidAmplifierSensitivity", 2},
                          {72, "MidAmplifierSensitivity", 2},
                          {73, "MidAmplifierLevel", 2},
                          {74, "LowAmplifier", 1},
                          {75, "LowAmplifier", 1},
                          {76, "LowAmplifierSensitivity", 2},
                          {78, "LowAmplifierSensitivity", 2},
                          {79, "LowAmplifierLevel", 2}};
    int pages = 0;
    // Counting over the whole range of pages catches a chooser page that has no row in the table
    // above.
    for (int n = 1; n <= 105; ++n) pages += WizardLayer::chooserPage(n) ? 1 : 0;
    EXPECT_EQ(pages, 16);
    for (Case const& c : cases) {
        WizardLayer::ChooserPage const* entry = WizardLayer::chooserPage(c.page);
        ASSERT_NE(entry, nullptr) << c.page;
        EXPECT_EQ(std::string(entry->path), std::string("Node;SetupWizardCurrentChoices;") + c.sv);
        EXPECT_EQ(entry->kind, c.kind) << c.page;

        showWithList(c.page);
        ASSERT_NE(chooser(), nullptr) << c.page;
        EXPECT_EQ(chooser()->kind, c.kind) << c.page;
        EXPECT_EQ(page()->chooserPath, entry->path);
        EXPECT_EQ(filter() != nullptr, c.kind != 2) << c.page << ": brands apply to speakers and amplifiers";
        tick();
        // The "Custom" entry is the unit's second speaker and third amplifier, yet it leads the
        // chooser with its brand replaced by NOT_LISTED. Its itemText stays the unit's own text,
        // since that is what gets written.
        auto const& first = dynamic_cast<EquipmentDefinitionBase&>(*chooser()->shownItems.rows.at(0));
        if (c.kind == 0) {
            EXPECT_EQ(chooser()->allItems.rows.size(), kSpeakers.size());
            EXPECT_EQ(first.brand, EquipmentChooser::NOT_LISTED);
            EXPECT_EQ(first.itemText, kSpeakers[1]);
        } else if (c.kind == 1) {
            EXPECT_EQ(chooser()->allItems.rows.size(), kAmplifiers.size());
            EXPECT_EQ(first.brand, EquipmentChooser::NOT_LISTED);
        } else {
            EXPECT_EQ(chooser()->allItems.rows.size(), kPlain.size());
            EXPECT_EQ(first.itemText, "+4 dBu");
        }
        for (char const* id : {"NextButton", "BackButton", "CancelButton"})
            EXPECT_NE(component<RZ4ControlButton>(id), nullptr) << c.page << " " << id;
    }
}

TEST_F(WizardChooserPageTest, TheListIsAskedOnceThenFilledThenTheAnswerSelectedWithoutAWrite) {
    // Cleared before the page is shown, so that the page's own list request is in the log for the
    // count below.
    unit->unit.clearLog();
    showWithList(58);
    const std::string path = choicePath("MainSpeaker");
    tick();
    EXPECT_EQ(chooser()->allItems.rows.size(), kSpeakers.size()) << "the first tick fills";
    EXPECT_EQ(selectedChoice(), "<none>");
    tick();
    EXPECT_EQ(selectedChoice(), kSpeakers[0]) << "the next selects the unit's answer";
    // The answer is scrolled to when it is selected and not again on later ticks, which would pull
    // the list back from a user who scrolls it.
    const float offsetAfterSelect = chooser()->table->getView()->getContentOffset().y;
    tick();
    for (int i = 0; i < 3; ++i) tick();
    settle();
    EXPECT_EQ(listRequests(path), 1);
    // Selecting the unit's answer changes the selection just as a touch does, and must not be sent
    // back as one.
    EXPECT_TRUE(setsOf(path).empty());
    EXPECT_EQ(page()->lastChoiceValue, kSpeakers[0]);
    EXPECT_EQ(chooser()->table->getView()->getContentOffset().y, offsetAfterSelect);
}

TEST_F(WizardChooserPageTest, TheUnitsNewAnswerIsFollowedAndNothingIsWrittenBack) {
    showWithList(58);
    for (int i = 0; i < 3; ++i) tick();
    unitSays(choicePath("MainSpeaker"), kSpeakers[5]);
    // Cleared after the unit has spoken, so that whatever the log holds from here on is the page's
    // reaction.
    unit->unit.clearLog();
    tick();
    EXPECT_EQ(selectedChoice(), kSpeakers[5]);
    // The row is found by its text, because "Not Listed" at the top shifts the rows against the
    // unit's order.
    EXPECT_EQ(int(chooser()->shownItems.selectedIndex), rowOf(kSpeakers[5]));
    tick();
    tick();
    settle();
    EXPECT_TRUE(setsOf(choicePath("MainSpeaker")).empty());
}

TEST_F(WizardChooserPageTest, ATouchedRowIsWrittenOnceWithItsWholeChoiceText) {
    showWithList(58);
    for (int i = 0; i < 3; ++i) tick();
    const std::string path = choicePath("MainSpeaker");
    unit->unit.clearLog();
    // The row the user touches: "Not Listed???", written as the unit's own element text.
    ASSERT_TRUE(chooser()->shownItems.selectDataElementByIndex(unsigned(rowOf(kSpeakers[1]))));
    tick();
    ASSERT_TRUE(pump([&] { return !setsOf(path).empty(); }));
    // The write must also have come back into the binding. From then on the unit's answer equals
    // the row, which is what makes the second touch below a touch without a change.
    ASSERT_TRUE(pump([&] { return valueOf(*page()->boundSVs[0]) == kSpeakers[1]; }));
    // Dropping the selection first makes the next call a fresh selection of the same row instead
    // of one that changes nothing.
    chooser()->shownItems.deselect();
    ASSERT_TRUE(chooser()->shownItems.selectDataElementByIndex(unsigned(rowOf(kSpeakers[1]))));
    for (int i = 0; i < 3; ++i) tick();
    settle();
    EXPECT_EQ(setsOf(path), std::vector<std::string>{kSpeakers[1]});
    EXPECT_EQ(unit->unit.variable(path).text, kSpeakers[1]);
}

TEST_F(WizardChooserPageTest, TheBrandRowsLeadWithNRVAndTavelMergeLetterCaseAndNarrowTheChooser) {
    showWithList(58);
    tick();
    tick();
    // NRV and Tavel lead in fixed order, then the others follow. "Acme" and "acme" share one row
    // under the spelling met first, and "Custom" gets no brand row.
    EXPECT_EQ(filterRows(), (std::vector<std::string>{"Show All", "NRV", "Tavel", "Acme"}));
    EXPECT_EQ(page()->selectedBrand, "Show All") << "Show All is selected when nothing is";
    EXPECT_EQ(filter()->source.selectedIndex, 0u);
    EXPECT_EQ(chooser()->shownItems.rows.size(), kSpeakers.size());

    ASSERT_TRUE(filter()->source.selectDataElementByIndex(3));  // Acme, and acme with it
    tick();
    std::vector<std::string> shown;
    for (DefinitionBase* row : chooser()->shownItems.rows)
        shown.push_back(dynamic_cast<EquipmentDefinitionBase&>(*row).itemText);
    // The "Not Listed" row stays under a brand filter, so a user whose model is missing from that
    // brand can still say so.
    EXPECT_EQ(shown, (std::vector<std::string>{kSpeakers[1], kSpeakers[2], kSpeakers[3]}));
    settle();
    EXPECT_TRUE(setsOf(choicePath("MainSpeaker")).empty()) << "filtering writes nothing";
}

TEST_F(WizardChooserPageTest, APageWithoutAChooserBindsItsChoiceAndWritesNothing) {
    showWithList(63);
    // The page looks its components up by id, so erasing the entry leaves it with a binding and a
    // filter but no chooser to fill or select in.
    page()->components->erase("Chooser");
    unit->unit.clearLog();
    for (int i = 0; i < 4; ++i) tick();
    settle();
    ASSERT_EQ(page()->boundSVs.size(), 1u);
    EXPECT_EQ(valueOf(*page()->boundSVs[0]), kAmplifiers[1]);
    EXPECT_TRUE(filterRows().empty());
    EXPECT_TRUE(setsOf(choicePath("HighAmplifier")).empty());
}

TEST_F(WizardChooserPageTest, AListReplacedByAnotherOfTheSameLengthIsRebuilt) {
    const std::string path = choicePath("MainSpeaker");
    showWithList(58);
    for (int i = 0; i < 3; ++i) tick();

    // The unit now offers other speakers, as many as before, and answers with one of them.
    std::vector<std::string> replaced;
    // Six for six, so comparing the lengths of the two lists would show no change.
    for (int i = 0; i < int(kSpeakers.size()); ++i)
        replaced.push_back(speaker("Orbit", "New", "N" + std::to_string(i)));
    std::string listPath;
    // The unasked reply below must name the list in the same form as the page's request, so the
    // path is taken from that request in the log.
    for (fakeunit::ReceivedLine const& line : unit->unit.receivedLines()) {
        std::vector<std::string> tokens = fakeunit::tokenise(line.text);
        if (tokens.size() == 2 && tokens[0] == "lc" && tokens[1].find(path) == 0) listPath = tokens[1];
    }
    ASSERT_FALSE(listPath.empty());
    fakeunit::UnitVariable v = choiceVariable("MainSpeaker", replaced, 2);
    // The unit's own table is changed too, so that its reports and its answers to writes agree
    // with the new list.
    unit->unit.setVariable(v);
    std::string reply = "lc \"" + listPath + "\"\n";
    for (std::string const& choice : replaced) reply += choice + "\n";
    // A list reply is a line with its path, one line per choice and a closing "endlc". It is
    // pushed because the page asks for its list once and would not ask again.
    unit->unit.pushRaw(reply + "endlc\n");
    unit->unit.pushReports(path);
    ASSERT_TRUE(pump([&] {
        std::vector<OV4::KivString> enums;
        page()->boundSVs[0]->getSVEnums(enums);
        // The old list has the same size, so its first entry and the new value are what show that
        // the new one has arrived.
        return enums.size() == replaced.size() && std::string(enums[0]) == replaced[0] &&
               valueOf(*page()->boundSVs[0]) == replaced[2];
    }));
    unit->unit.clearLog();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(rowOf(kSpeakers[0]), -1) << "no stale row stays";
    // The three ticks both rebuild the rows and select the unit's answer in them.
    EXPECT_EQ(selectedChoice(), replaced[2]);
    EXPECT_EQ(filterRows(), (std::vector<std::string>{"Show All", "Orbit"}));

    // Touching a row writes a choice the unit offers now.
    chooser()->shownItems.deselect();
    // Deselected first so that this counts as a new touch. The old speakers have gone from the
    // rows, so entry 4 of the new list is what has to be written.
    ASSERT_TRUE(chooser()->shownItems.selectDataElementByIndex(unsigned(rowOf(replaced[4]))));
    tick();
    ASSERT_TRUE(pump([&] { return !setsOf(path).empty(); }));
    EXPECT_EQ(setsOf(path), std::vector<std::string>{replaced[4]});
}

/// A plain list longer than the chooser shows, answered with its last choice.
class LongChoiceListTest : public WizardChooserPageTest {
protected:
    fakeunit::UnitTable table() override {
        fakeunit::UnitTable t = WizardChooserPageTest::table();
        std::vector<std::string> levels;
        for (int i = 0; i < 30; ++i) levels.push_back(std::to_string(i) + " dB");
        // Added after the base table has set the same variable with three plain texts, so this
        // list of 30, "0 dB" to "29 dB", is the one the page gets.
        t.add(choiceVariable("HighAmplifierSensitivity", levels, levels.size() - 1));
        return t;
    }
};

TEST_F(LongChoiceListTest, TheChooserScrollsToTheUnitsAnswer) {
    // The length is given because the page's kind would stand for the three plain texts, and the
    // wait would not end.
    showWithList(65, 30);
    tick();
    // Taken between the tick that fills and the tick that selects, so that a difference can come
    // from scrolling to the answer and not from filling.
    const float top = chooser()->table->getView()->getContentOffset().y;
    tick();
    EXPECT_EQ(selectedChoice(), "29 dB");
    EXPECT_NE(chooser()->table->getView()->getContentOffset().y, top) << "the answer was scrolled to";
}

}  // namespace
