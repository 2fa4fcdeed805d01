// The text box's caret: keys that move it and edit where it stands, Shift selections, touches and
// double clicks, a long text scrolled to keep it in sight, Tab selecting the next box's text and
// taking boxes in reading order, and input refused with its reason in a note every screen shows.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/RZ4ScrollView.h"
#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/RZ4TextBoxDelegate.h"
#include "framework/model/input/Clipboard.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "tests/controls/TextBoxTestSupport.h"

using namespace fw;

namespace {

using Mode = RZ4TextBox::RZ4TextBoxInputMode;
using textboxtest::kBoxX;
using textboxtest::kBoxY;
constexpr float kTextLeft = kBoxX - 100.f + 2.f;  // where the view (and an unscrolled text) starts

class RZ4TextBoxCaretTest : public textboxtest::TextBoxTest {
protected:
    /// How wide the box's font draws `text`.
    static float widthOf(const char* text) {
        return CCLabelTTF::create(text, "Arial", 15.f)->getContentSize().width;
    }
};

TEST_F(RZ4TextBoxCaretTest, KeysMoveTheCaretAndEditWhereItStands) {
    struct Case {
        const char* name;
        Mode mode;
        bool secure;
        std::string text;  // the owner's; the focus puts the caret after it
        std::vector<std::string> steps;
        std::string after;
        size_t caret;
        size_t anchor;  // the selection's other end (the caret without one)
        std::string refusal;
    };
    const std::string ip = "127.0.0.2";
    const std::string euro = "\xE2\x82\xAC", e = "\xC3\xA9";  // three and two bytes
    const std::string grin = "\xF0\x9F\x98\x80";              // four
    const std::string name127(127, 'n');
    const std::string xInAddress =
        std::string("\"x\" cannot be in an address. ") + RZ4TextBox::kAddressRefused;
    // clang-format off
    const Case cases[] = {
        {"home then a digit inserts at the start", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"H", "1"}, "1" + ip, 1, 1, ""},
        {"backspace removes the character before the caret", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"L", "L", "<"},
         "127.0..2", 6, 6, ""},
        {"delete removes the one after it", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"H", "R", ">"}, "17.0.0.2", 1, 1, ""},
        {"neither deletes past an end", Mode::kRZ4TextBoxInputModeAny, false, "ab", {">", "H", "<", "L"}, "ab", 0, 0, ""},
        {"right stops at the end", Mode::kRZ4TextBoxInputModeAny, false, "ab", {"R", "x"}, "abx", 3, 3, ""},
        {"shift+left twice selects, typing replaces", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"l", "l", "5"},
         "127.0.05", 8, 8, ""},
        {"shift selects from the anchor both ways", Mode::kRZ4TextBoxInputModeAny, false, "abcd", {"L", "h", "r"}, "abcd",
         1, 3, ""},
        {"shift+end from home selects all", Mode::kRZ4TextBoxInputModeAny, false, "abcd", {"H", "e"}, "abcd", 4, 0, ""},
        {"left ends a selection at its start", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"A", "L", "1"}, "1" + ip, 1, 1,
         ""},
        {"right ends it at its end", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"H", "r", "r", "R", "x"}, ip, 2, 2,
         xInAddress},
        {"delete removes a selection", Mode::kRZ4TextBoxInputModeAny, false, "abcd", {"H", "R", "r", "r", ">"}, "ad", 1, 1,
         ""},
        {"a refused key leaves text and caret and says why", Mode::kRZ4TextBoxInputModeIPv4, false, ip, {"H", "x"}, ip, 0,
         0, xInAddress},
        {"a refused key says which", Mode::kRZ4TextBoxInputModeIPv4, false, "10.0.0.1", {"\xC3\xB8"}, "10.0.0.1", 8, 8,
         "\"\xC3\xB8\" cannot be in an address. " + std::string(RZ4TextBox::kAddressRefused)},
        {"an address past its longest is said as what an address is", Mode::kRZ4TextBoxInputModeIPv4, false,
         "255.255.255.255", {"1"}, "255.255.255.255", 15, 15, RZ4TextBox::kAddressRefused},
        {"another mode names it too", Mode::kRZ4TextBoxInputModeEmail, false, "a@b.cd", {"Z"}, "a@b.cd", 6, 6,
         std::string(RZ4TextBox::kInputRefused) + ": \"Z\""},
        {"moves step over whole characters", Mode::kRZ4TextBoxInputModeAny, false, "a" + e + euro, {"L", "<"}, "a" + euro,
         1, 1, ""},
        {"and over four bytes", Mode::kRZ4TextBoxInputModeAny, false, "a" + grin + "b", {"L", "L", "R", "<"}, "ab", 1, 1,
         ""},
        {"and delete takes a whole one", Mode::kRZ4TextBoxInputModeAny, false, "a" + e + euro, {"H", "R", "R", ">"},
         "a" + e, 3, 3, ""},
        {"a selection ends between characters", Mode::kRZ4TextBoxInputModeAny, false, e + euro, {"H", "r"}, e + euro, 2,
         0, ""},
        // A unit's text may hold bytes that are no UTF-8: each is one character, as the label draws it.
        {"left steps over one stray byte at a time", Mode::kRZ4TextBoxInputModeAny, false, "\x80\x80", {"L", "L", "R"},
         "\x80\x80", 1, 1, ""},
        {"backspace takes one stray byte", Mode::kRZ4TextBoxInputModeAny, false, "\x80\x80", {"<"}, "\x80", 1, 1, ""},
        {"delete takes one stray byte", Mode::kRZ4TextBoxInputModeAny, false, "\x80\x80", {"H", ">"}, "\x80", 0, 0, ""},
        {"a cut sequence is a byte each, a whole one one", Mode::kRZ4TextBoxInputModeAny, false, "a\xE2\x82" + euro,
         {"L", "L", "<", "R"}, "a\x82" + euro, 2, 2, ""},
        {"a password's caret moves over its mask", Mode::kRZ4TextBoxInputModeAny, true, "secret", {"H", ">", "5"},
         "5ecret", 1, 1, ""},
        {"a name stops at its longest and says so", Mode::kRZ4TextBoxInputModeFileName, false, name127, {"H", "12"},
         "1" + name127, 1, 1, RZ4TextBox::kNameTooLong},
        {"a name leaves out what it cannot hold and says so", Mode::kRZ4TextBoxInputModeFileName, false, "ab",
         {"L", "C" + e + "d"}, "aCdb", 3, 3, "\"" + e + "\" cannot be in a name. " + RZ4TextBox::kNameCharacters},
    };
    // clang-format on
    RZ4TextBox* box = addBox("box");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setInputMode(c.mode);
        box->setSecureTextEntry(c.secure);
        ASSERT_TRUE(box->setContentText(c.text.c_str()));
        box->setFocus(true);
        EXPECT_EQ(box->getCaret(), c.text.size()) << "the focus puts the caret after the text";
        keys(c.steps);
        EXPECT_EQ(box->getContentText(), c.after);
        EXPECT_EQ(box->getCaret(), c.caret);
        EXPECT_EQ(box->hasSelection() ? box->getSelectionStart() + box->getSelectionEnd() - c.caret : c.caret,
                  c.anchor);
        EXPECT_EQ(box->refusalText(), c.refusal);
        EXPECT_EQ(box->isEdited(), c.after != c.text);
        box->setFocus(false);
    }
}

TEST_F(RZ4TextBoxCaretTest, ADelegateIsAskedAboutTheCharacterEachDeleteWouldTake) {
    struct Refuser : RZ4TextBoxDelegate {
        bool onTextBoxAttachWithIME(RZ4TextBox*) override { return false; }
        bool onTextBoxDetachWithIME(RZ4TextBox*) override { return false; }
        bool onTextBoxInsertText(RZ4TextBox*, const char*, int) override { return false; }
        bool onTextBoxDeleteBackward(RZ4TextBox*, const char* text, int len) override {
            asked.emplace_back(text, size_t(len));
            return true;
        }
        std::vector<std::string> asked;
    } refuser;
    RZ4TextBox* box = addBox("box");
    box->setContentText("a\xC3\xA9z");
    box->setFocus(true);
    box->setDelegate(&refuser);
    keys({"L", "<", ">"});
    EXPECT_EQ(refuser.asked, (std::vector<std::string>{"\xC3\xA9", "z"}));
    EXPECT_EQ(box->getContentText(), std::string("a\xC3\xA9z")) << "both refused";
    box->setDelegate(nullptr);
    box->setFocus(false);
}

TEST_F(RZ4TextBoxCaretTest, TheCaretAndTheSelectionAreDrawnWhereTheyStand) {
    RZ4TextBox* box = addBox("box");
    box->setContentText("Club Night");
    box->setFocus(true);
    keys({"H", "R", "R", "R", "R"});
    const float club = widthOf("Club");
    EXPECT_NEAR(box->getCursor()->getPositionX(), 2.f + club, 0.5f) << "after \"Club\", not after the text";
    keys({"r", "r", "r"});
    CCSprite* highlight = box->getSelectionHighlight();
    ASSERT_TRUE(highlight->isVisible());
    EXPECT_NEAR(highlight->getPositionX(), club, 0.5f);
    EXPECT_NEAR(highlight->getContentSize().width, widthOf("Club Ni") - club, 0.5f) << "\" Ni\" only";
    keys({"R"});
    EXPECT_FALSE(highlight->isVisible());
    keys({"l", "l", "l"});
    ASSERT_TRUE(highlight->isVisible());
    EXPECT_NEAR(highlight->getPositionX(), club, 0.5f) << "selected leftwards, the caret is its start";
    EXPECT_NEAR(highlight->getContentSize().width, widthOf("Club Ni") - club, 0.5f);

    // A password's caret stands between the stars of its mask, one per character.
    box->setSecureTextEntry(true);
    box->setContentText("p\xC3\xA4ss");
    keys({"L", "L"});
    EXPECT_NEAR(box->getCursor()->getPositionX(), 2.f + widthOf("**"), 0.5f);
    box->setFocus(false);
}

TEST_F(RZ4TextBoxCaretTest, ATouchPlacesTheCaretAndEndsASelectionAndADoubleClickTakesAWord) {
    RZ4TextBox* box = addBox("box");
    box->setContentText("Club Night");
    const float afterClub = kTextLeft + widthOf("Club");
    tap(afterClub + 1.f, kBoxY);
    EXPECT_EQ(RZ4TextBox::hasFocus, box);
    EXPECT_EQ(box->getCaret(), 4u) << "the touch that gives the focus places the caret";
    keys({"s"});
    EXPECT_EQ(box->getContentText(), std::string("Clubs Night"));

    run(1.f);
    keys({"A"});
    tap(kTextLeft + 1.f, kBoxY);
    EXPECT_FALSE(box->hasSelection()) << "a touch ends the selection";
    EXPECT_EQ(box->getCaret(), 0u);
    keys({"x"});
    EXPECT_EQ(box->getContentText(), std::string("xClubs Night")) << "typed at the caret, not over the text";

    run(1.f);
    tap(kBoxX + 90.f, kBoxY);
    EXPECT_EQ(box->getCaret(), 12u) << "right of the text: its end";

    // Two touches on "Night" close together: the word.
    const float inNight = kTextLeft + widthOf("xClubs Ni");
    run(1.f);
    tap(inNight, kBoxY);
    tap(inNight + 1.f, kBoxY);
    EXPECT_EQ(box->selectedText(), "Night");
    keys({"Day"});
    EXPECT_EQ(box->getContentText(), std::string("xClubs Day"));

    // Too far apart in time, or with a key between them, the second touch only places the caret.
    tap(kTextLeft + 1.f, kBoxY);
    run(1.f);
    tap(kTextLeft + 1.f, kBoxY);
    EXPECT_FALSE(box->hasSelection());
    keys({"E"});
    tap(kTextLeft + 1.f, kBoxY);
    EXPECT_FALSE(box->hasSelection());
    EXPECT_EQ(box->getCaret(), 0u);

    // A letter beyond ASCII is a letter of its word, wherever in the word the touches fall.
    box->setContentText("Caf\xC3\xA9 noir");
    const float onC = kTextLeft + 1.f;
    const float onE = kTextLeft + (widthOf("Caf") + widthOf("Caf\xC3\xA9")) / 2;
    for (const float x : {onC, onE}) {
        SCOPED_TRACE(x);
        run(1.f);
        tap(x, kBoxY);
        tap(x + 1.f, kBoxY);
        EXPECT_EQ(box->selectedText(), "Caf\xC3\xA9");
    }
    box->setFocus(false);
}

TEST_F(RZ4TextBoxCaretTest, ALongTextScrollsToKeepTheCaretInView) {
    RZ4TextBox* box = addBox("box");
    box->setFocus(true);
    keys({"a fairly long text that will never fit in the box"});
    const float view = box->getTextView()->getViewSize().width;
    ASSERT_GT(box->getLabel()->getContentSize().width, view);
    auto caretInView = [&] {
        const float x = box->getCursor()->getPositionX();
        return x >= 2.f - 0.01f && x + box->getCursor()->getContentSize().width <= 2.f + view + 0.01f;
    };
    EXPECT_TRUE(caretInView());
    keys({"H"});
    EXPECT_NEAR(box->getTextView()->getContentOffset().x, 0.f, 0.01f) << "home shows the start";
    EXPECT_NEAR(box->getCursor()->getPositionX(), 2.f, 0.01f);
    for (int i = 0; i < 60; ++i) {
        keys({"R"});
        ASSERT_TRUE(caretInView()) << "after " << i + 1 << " steps right";
    }
    keys({"E"});
    EXPECT_TRUE(caretInView());
    for (int i = 0; i < 60; ++i) {
        keys({"L"});
        ASSERT_TRUE(caretInView()) << "after " << i + 1 << " steps left";
    }
    run(1.f);
    EXPECT_TRUE(caretInView()) << "the update keeps it there";
    box->setFocus(false);
}

TEST_F(RZ4TextBoxCaretTest, TabIntoAFilledBoxSelectsItsTextSoTypingReplacesIt) {
    RZ4TextBox* ms = addBox("ms", kBoxX, 400.f);
    RZ4TextBox* ft = addBox("ft", kBoxX, 300.f);
    for (RZ4TextBox* b : {ms, ft}) b->setInputMode(Mode::kRZ4TextBoxInputModeDecimal);
    ft->setContentText("7.88");
    ms->setFocus(true);
    CCIMEDispatcher::sharedDispatcher()->dispatchFocusNext(false);
    ASSERT_EQ(RZ4TextBox::hasFocus, ft);
    EXPECT_EQ(ft->selectedText(), "7.88");
    keys({"3\r"});
    EXPECT_EQ(ft->getContentText(), std::string("3"));
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
}

// Boxes side by side whose middle lines differ by a point's fraction (a layout's rounding) are one
// row, however the fraction falls against whole points; a box further up starts a row above.
TEST_F(RZ4TextBoxCaretTest, TabReadsBoxesWithinAPointOfEachOtherAsOneRowFromTheLeft) {
    RZ4TextBox* left = addBox("left", 300.f, 300.f);
    RZ4TextBox* right = addBox("right", 600.f, 300.f);
    RZ4TextBox* below = addBox("below", 300.f, 200.f);
    struct Case {
        float leftY, rightY;
        std::vector<RZ4TextBox*> order;  // Tab's, from the left box
    };
    const Case cases[] = {
        {300.4f, 300.6f, {right, below, left}},
        {300.f, 301.f, {right, below, left}},
        {300.f, 301.5f, {below, right, left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leftY) + " " + std::to_string(c.rightY));
        left->setPositionY(c.leftY);
        right->setPositionY(c.rightY);
        left->setFocus(true);
        for (RZ4TextBox* next : c.order) {
            CCIMEDispatcher::sharedDispatcher()->dispatchFocusNext(false);
            EXPECT_EQ(RZ4TextBox::hasFocus, next);
        }
        left->setFocus(false);
    }
}

TEST_F(RZ4TextBoxCaretTest, APasteThatCannotBeTakenChangesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        Mode mode;
        std::string text;
        std::vector<std::string> steps;  // before the paste
        std::string clipboard;
        std::string after;
        std::string refusal;
    };
    const std::string tooLong(CCIMEDispatcher::kLongestPaste + 1, 'x');
    std::string longest;
    for (size_t i = 0; i < CCIMEDispatcher::kLongestPaste; ++i) longest += "\xC3\xA9";
    // clang-format off
    const Case cases[] = {
        {"an address drops the blanks at its ends", Mode::kRZ4TextBoxInputModeIPv4, "", {}, " 127.0.0.2 ", "127.0.0.2", ""},
        {"a number too", Mode::kRZ4TextBoxInputModeNumeric, "1", {"H"}, "\t42 ", "421", ""},
        {"a name never starts with a blank", Mode::kRZ4TextBoxInputModeFileName, "x", {"H"}, "  Live ", "Live x", ""},
        {"but keeps one inside", Mode::kRZ4TextBoxInputModeFileName, "ab", {"L"}, " c", "a cb", ""},
        {"any text keeps its blanks", Mode::kRZ4TextBoxInputModeAny, "", {}, " a ", " a ", ""},
        {"blanks only, where none are taken", Mode::kRZ4TextBoxInputModeIPv4, "1.2.3.4", {"A"}, "   ", "1.2.3.4",
         RZ4TextBox::kPasteEmpty},
        {"a line over the longest", Mode::kRZ4TextBoxInputModeAny, "ab", {}, tooLong, "ab", RZ4TextBox::kPasteTooLong},
        {"the longest counted in characters", Mode::kRZ4TextBoxInputModeAny, "", {}, longest, longest, ""},
        {"a name of nothing a name holds", Mode::kRZ4TextBoxInputModeFileName, "ab", {"A"}, "\xF0\x9F\x98\x80", "ab",
         "\"\xF0\x9F\x98\x80\" cannot be in a name. " + std::string(RZ4TextBox::kNameCharacters)},
        {"a name that would grow too long", Mode::kRZ4TextBoxInputModeFileName, std::string(128, 'n'), {"H"}, "x",
         std::string(128, 'n'), RZ4TextBox::kNameTooLong},
        {"an address with a letter", Mode::kRZ4TextBoxInputModeIPv4, "", {}, "10.0.0.x", "",
         "\"x\" cannot be in an address. " + std::string(RZ4TextBox::kAddressRefused)},
        {"an address copied with no-break spaces", Mode::kRZ4TextBoxInputModeIPv4, "", {}, "\xC2\xA0" "10.0.0.1\xC2\xA0",
         "10.0.0.1", ""},
        // A field is one line: the first that holds more than blanks (a terminal's copy may start
        // with an empty one), else the blanks, said to be nothing.
        {"the first line that holds something", Mode::kRZ4TextBoxInputModeIPv4, "", {}, "\n \t\r\n10.0.0.1\n10.0.0.2",
         "10.0.0.1", ""},
        {"line breaks alone", Mode::kRZ4TextBoxInputModeIPv4, "1.2.3.4", {"A"}, "\r\n\n", "1.2.3.4",
         RZ4TextBox::kPasteEmpty},
        {"an empty line before blanks", Mode::kRZ4TextBoxInputModeAny, "", {}, "\n  \n", "  ", ""},
    };
    // clang-format on
    RZ4TextBox* box = addBox("box");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setInputMode(c.mode);
        ASSERT_TRUE(box->setContentText(c.text.c_str()));
        box->setFocus(true);
        keys(c.steps);
        const bool selected = box->hasSelection();
        Clipboard::shared()->setText(c.clipboard);
        log->entries.clear();
        keys({"V"});
        EXPECT_EQ(box->getContentText(), c.after);
        EXPECT_EQ(box->refusalText(), c.refusal);
        const bool refused = !c.refusal.empty();
        EXPECT_EQ(std::count(log->entries.begin(), log->entries.end(), "box:64"), refused ? 1 : 0);
        ASSERT_NE(refused, box->getRefusalNote() == nullptr || !box->getRefusalNote()->isVisible());
        if (refused && c.after == c.text)
            EXPECT_EQ(box->hasSelection(), selected) << "a refusal keeps the selection";
        box->setFocus(false);
    }
}

// A note speaks of the text the box holds: keys that change nothing leave it, a new text takes it
// away (or, refused in part, says it anew).
TEST_F(RZ4TextBoxCaretTest, TheNoteStaysThroughKeysThatChangeNothingAndGoesWithTheTextItSpokeOf) {
    const std::string slashed = "\xC3\xB8";  // not in an address
    const std::string said = "\"" + slashed + "\" cannot be in an address. " + RZ4TextBox::kAddressRefused;
    RZ4TextBox* box = addBox("box");
    RZ4TextBox* other = addBox("other", kBoxX, kBoxY + 100.f);
    box->setInputMode(Mode::kRZ4TextBoxInputModeIPv4);
    box->setFocus(true);
    keys({"1", slashed});
    CCNode* note = box->getRefusalNote();
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->isVisible());
    EXPECT_LT(note->getPositionY() + note->getContentSize().height, 0.f) << "below the box";
    EXPECT_GT(note->getContentSize().width, 100.f) << "a readable line";
    // The caret moved, a touch inside, the same refused key again: the text is what the note spoke of.
    keys({"L", "R", slashed});
    tap(kBoxX, kBoxY);
    EXPECT_EQ(box->getContentText(), std::string("1"));
    EXPECT_TRUE(note->isVisible()) << "still true";
    EXPECT_EQ(box->refusalText(), said);

    struct Change {
        const char* name;
        std::vector<std::string> keys;
        std::string text;
        std::string refusal;
    };
    // The note speaks of what was typed before the refused key: it stays while that stays.
    const Change changes[] = {
        {"a key taken after it", {"2"}, "12", said},
        {"a key taken, then deleted", {"2", "<"}, "1", said},
        {"what came before it deleted", {"<"}, "", ""},
        {"a paste over all of it", {"A", "V"}, "127.0.0.2", ""},
        {"keys refused, said anew", {slashed + "2"}, "1", said},
    };
    box->setFocus(false);
    box->setContentText("");
    for (Change const& c : changes) {
        SCOPED_TRACE(c.name);
        box->setFocus(true);
        Clipboard::shared()->setText("127.0.0.2");
        keys({"1", slashed});
        ASSERT_TRUE(note->isVisible());
        keys(c.keys);
        EXPECT_EQ(box->getContentText(), c.text);
        EXPECT_EQ(box->refusalText(), c.refusal);
        EXPECT_EQ(note->isVisible(), !c.refusal.empty());
        box->setFocus(false);
        box->setContentText("");
    }

    // Each way the edit ends takes it away; Return and Tab first say that the next one takes the
    // text as it shows, so an entry other than the one typed is never taken unsaid.
    struct Ending {
        const char* name;
        std::function<void()> end;
        const char* saysFirst;
    };
    const Ending endings[] = {
        {"Return", [] { keys({"\r"}); }, "\nReturn again takes the box empty"},
        {"Tab", [] { CCIMEDispatcher::sharedDispatcher()->dispatchFocusNext(false); },
         "\nTab again takes the box empty"},
        {"a touch elsewhere", [&] { tap(kBoxX, kBoxY - 100.f); }, nullptr},
        {"Escape", [&] { box->keyEscapeClicked(); }, nullptr},
        {"the focus taken away", [&] { box->setFocus(false); }, nullptr},
        {"a text the owner sets", [&] { box->setContentText("10.0.0.1"); }, nullptr},
    };
    for (Ending const& e : endings) {
        SCOPED_TRACE(e.name);
        box->setFocus(true);
        keys({slashed});
        ASSERT_TRUE(note->isVisible());
        e.end();
        if (e.saysFirst) {
            EXPECT_EQ(RZ4TextBox::hasFocus, box);
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(box->refusalText(), said + e.saysFirst);
            e.end();
        }
        EXPECT_FALSE(note->isVisible());
        EXPECT_EQ(box->refusalText(), "");
        if (RZ4TextBox::hasFocus) RZ4TextBox::hasFocus->setFocus(false);
    }
    (void)other;

    // An owner that says it itself turns the note off; the reason is still there to read.
    box->setNoteShown(false);
    box->setFocus(true);
    keys({slashed});
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(box->refusalText(), said);
    box->setFocus(false);
}

// The first Return after a refusal says what the next one takes, quoted as the owner will have it,
// and that stays true through every key after it: the second Return takes what the note quotes.
TEST_F(RZ4TextBoxCaretTest, WhatTheNoteSaysTheNextReturnTakesFollowsEveryKeyAndIsWhatItTakes) {
    struct Case {
        const char* name;
        Mode mode;
        std::string clipboard;
        std::vector<std::string> beforeReturn;
        std::vector<std::string> afterReturn;
        std::string quoted;  // what the note says the next Return takes
        std::string taken;   // the text the second Return leaves in the box
    };
    const std::string slashed = "\xC3\xB8", acute = "\xC3\xA9";  // no name holds either
    const std::string tooLong(CCIMEDispatcher::kLongestPaste + 1, '9');
    // clang-format off
    const Case cases[] = {
        {"a key typed after the first Return", Mode::kRZ4TextBoxInputModeFileName, "", {"abc", slashed}, {"d"},
         "\"abcd\" as it shows", "abcd"},
        {"a key typed before the text", Mode::kRZ4TextBoxInputModeFileName, "", {"abc", slashed}, {"H", "x"},
         "\"xabc\" as it shows", "xabc"},
        {"a key typed, then deleted", Mode::kRZ4TextBoxInputModeFileName, "", {"abc", slashed}, {"d", "f", "<"},
         "\"abcd\" as it shows", "abcd"},
        {"a name's end blank is no part of it", Mode::kRZ4TextBoxInputModeFileName, "", {"Caf" + acute + " "}, {},
         "\"Caf\"", "Caf "},
        {"a figure as the box reads it", Mode::kRZ4TextBoxInputModeNumeric, tooLong, {"080", "V"}, {},
         "\"80\"", "80"},
    };
    // clang-format on
    RZ4TextBox* box = addBox("box");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setInputMode(c.mode);
        box->setContentText("");
        box->setFocus(true);
        Clipboard::shared()->setText(c.clipboard);
        keys(c.beforeReturn);
        const std::string reason = box->refusalText();
        ASSERT_FALSE(reason.empty());
        keys({"\r"});
        ASSERT_EQ(RZ4TextBox::hasFocus, box) << "the first Return only says what the next takes";
        keys(c.afterReturn);
        EXPECT_EQ(box->refusalText(), reason + "\nReturn again takes " + c.quoted);
        log->entries.clear();
        keys({"\r"});
        EXPECT_EQ(std::count(log->entries.begin(), log->entries.end(), "box:2"), 1) << "the second takes it";
        EXPECT_EQ(box->getContentText(), c.taken);
        EXPECT_EQ(box->refusalText(), "");
        if (RZ4TextBox::hasFocus) RZ4TextBox::hasFocus->setFocus(false);
    }
}

// A line refused as too long was never in the box; another line pasted where it was to go takes its
// place, and its note goes. Typed keys do not: the line the user meant is still not there.
TEST_F(RZ4TextBoxCaretTest, ALinePastedWhereARefusedOneWasToGoTakesItsPlaceAndItsNote) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> before;  // before the refused paste
        std::vector<std::string> after;   // the second line is pasted by "V"
        std::string result;
        bool noteStays;
    };
    // clang-format off
    const Case cases[] = {
        {"into an empty box, all of it selected", "", {}, {"A", "V"}, "uuu", false},
        {"into an empty box", "", {}, {"V"}, "uuu", false},
        {"over the text it was to replace", "ab", {"A"}, {"V"}, "uuu", false},
        {"at the end it was to go to", "ab", {}, {"V"}, "abuuu", false},
        {"elsewhere", "ab", {}, {"H", "V"}, "uuuab", true},
        {"a key typed instead", "", {}, {"u"}, "u", true},
    };
    // clang-format on
    RZ4TextBox* box = addBox("box");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(box->setContentText(c.text.c_str()));
        box->setFocus(true);
        keys(c.before);
        Clipboard::shared()->setText(std::string(CCIMEDispatcher::kLongestPaste + 1, 'x'));
        keys({"V"});
        ASSERT_EQ(box->refusalText(), RZ4TextBox::kPasteTooLong);
        Clipboard::shared()->setText("uuu");
        keys(c.after);
        EXPECT_EQ(box->getContentText(), c.result);
        EXPECT_EQ(box->refusalText(), c.noteStays ? RZ4TextBox::kPasteTooLong : "");
        box->setFocus(false);
    }
}

// A refusing box keeps its place in the drawing order: a shade laid over the screen later (an
// update's dimmed panel) still covers it, and its note stands clear of the box below instead of
// drawing over it.
TEST_F(RZ4TextBoxCaretTest, ABoxShowingItsNoteKeepsItsLayerAndTheNoteStandsClearOfTheBoxBelow) {
    RZ4TextBox* user = addBox("user", kBoxX, 400.f);
    RZ4TextBox* password = addBox("password", kBoxX, 355.f);
    CCSprite* shade = CCSprite::create();
    shade->setTextureRect(CCRect(0.f, 0.f, 1024.f, 768.f));
    shade->setVisible(false);
    scene->addChild(shade);
    user->setInputMode(Mode::kRZ4TextBoxInputModeFileName);
    user->setFocus(true);
    keys({"\xC3\xB8"});
    ASSERT_NE(user->getRefusalNote(), nullptr);
    EXPECT_FALSE(ClearPlacement::worldFrame(user->getRefusalNote())
                     .intersectsRect(ClearPlacement::worldFrame(password)));
    EXPECT_FALSE(
        ClearPlacement::worldFrame(user->getRefusalNote()).intersectsRect(ClearPlacement::worldFrame(user)));
    keys({"\r"});
    shade->setVisible(true);
    scene->sortAllChildren();
    fw::CCArray* children = scene->getChildren();
    ASSERT_NE(children, nullptr);
    const auto at = [&](CCNode* node) {
        for (unsigned int i = 0; i < children->count(); ++i)
            if (children->objectAtIndex(i) == node) return int(i);
        return -1;
    };
    EXPECT_LT(at(user), at(shade)) << "the shade draws over the box";
    EXPECT_LT(at(password), at(shade));
}

TEST_F(RZ4TextBoxCaretTest, TheNoteWrapsWithinItsRoom) {
    const auto worldRect = [](CCNode* node) {
        const CCPoint low = node->convertToWorldSpace(CCPointZero);
        const CCSize size = node->getContentSize();
        return CCRect(low.x, low.y, size.width, size.height);
    };
    struct Case {
        const char* name;
        CCPoint at;
        CCRect room;  // empty: the window
        bool wraps;
    };
    const Case cases[] = {
        {"at the window's right edge", CCPoint(930.f, 400.f), CCRect(), false},
        {"at the window's foot: above the box", CCPoint(kBoxX, 16.f), CCRect(), false},
        {"in a narrow panel", CCPoint(500.f, 400.f), CCRect(380.f, 300.f, 240.f, 200.f), true},
        {"in a panel with room only above", CCPoint(500.f, 320.f), CCRect(380.f, 300.f, 240.f, 200.f), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RZ4TextBox* box = addBox(c.name, c.at.x, c.at.y);
        box->setInputMode(Mode::kRZ4TextBoxInputModeFileName);
        box->setNoteRoom(c.room);
        box->setFocus(true);
        keys({"\xC3\xB8"});
        CCNode* note = box->getRefusalNote();
        ASSERT_NE(note, nullptr);
        const CCRect room = c.room.size.width > 0.f ? c.room : CCRect(0.f, 0.f, 1024.f, 768.f);
        const CCRect drawn = worldRect(note);
        EXPECT_GE(drawn.getMinX(), room.getMinX() - 0.01f);
        EXPECT_LE(drawn.getMaxX(), room.getMaxX() + 0.01f);
        EXPECT_GE(drawn.getMinY(), room.getMinY() - 0.01f);
        EXPECT_LE(drawn.getMaxY(), room.getMaxY() + 0.01f);
        if (c.wraps) EXPECT_GT(drawn.size.height, 40.f) << "the long reason wraps to several lines";
        const CCRect boxRect = worldRect(box);
        EXPECT_TRUE(drawn.getMaxY() <= boxRect.getMinY() + 0.01f ||
                    drawn.getMinY() >= boxRect.getMaxY() - 0.01f)
            << "beside the box, not over it";
        box->setFocus(false);
    }
}

}  // namespace
