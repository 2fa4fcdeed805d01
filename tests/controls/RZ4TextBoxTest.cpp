// The text box: input modes, enter and focus, events, deleting, the mask and the caret; select all,
// copy, cut and paste, the selection's highlight, and Tab.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/widgets/RZ4ScrollView.h"
#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/RZ4TextBoxDelegate.h"
#include "framework/model/input/Clipboard.h"
#include "tests/controls/TextBoxTestSupport.h"

using namespace fw;

namespace {

using Mode = RZ4TextBox::RZ4TextBoxInputMode;
using textboxtest::kAllFlags;
using textboxtest::kPlaceHolderGrey;
using textboxtest::kTextGreen;

// The fixture the tests here run on. Boxes made by addBox report their events to the shared log as
// "name:flag", and most tests compare that log as a whole, so both the set of events and their
// order are part of what is checked. Where only the events of one step matter, the log is cleared
// just before it.
class RZ4TextBoxTest : public textboxtest::TextBoxTest {
protected:
    // The base class tears down first, so the check sees what is left once its objects are gone.
    // RZ4TextBox::hasFocus is static and outlives a test: a box still named there would reach into
    // the next one.
    void TearDown() override {
        TextBoxTest::TearDown();
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr) << "a destroyed box gave the focus up";
    }

    // Sends the whole string as one insertion, with its length in bytes. It goes through the
    // dispatcher and not to a box, so it reaches whichever box holds the focus, and a test must
    // focus one first. One call with "ab" is not the same as two calls with "a" and "b": a mode
    // may judge an insertion as a whole.
    static void type(std::string const& text) {
        CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), static_cast<int>(text.size()));
    }
    // Reads the label and not getContentText, so it gives what a user sees: the placeholder for an
    // empty text, or the stars of a mask. The label has to implement CCLabelProtocol, since the
    // result of the cast is used at once.
    static std::string shown(RZ4TextBox* box) {
        return dynamic_cast<CCLabelProtocol*>(box->getLabel())->getString();
    }
};

// One box goes through every row, so a row also shows that nothing of the mode before it lingers.
// Each row types its keys, checks the text as it stands while focused, then gives the focus up and
// checks again, because an incomplete text is emptied at that point.
TEST_F(RZ4TextBoxTest, EachInputModeKeepsOnlyKeysThatCanStillCompleteTheText) {
    struct Case {
        Mode mode;
        std::vector<std::string> keys;  // typed one insertion at a time
        std::string text;
        bool complete;
        // Equal to text where the row is complete and empty where it is not: "+49301" is too short
        // for a phone number and goes, while "+4930123456" stays.
        std::string afterFocusLoss;
    };
    const std::string name128(128, 'a');
    std::vector<std::string> keys128(128, "a");
    std::vector<std::string> keys129 = keys128;
    // The 129th key differs from the others on purpose. The result must still be 128 times "a",
    // which shows that the key over the limit was the one left out; with a further "a" the row
    // could not tell it from an earlier one being pushed out.
    keys129.push_back("b");
    const std::string fileName = "Live Set (v2) #1_final~";
    const Case cases[] = {
        {Mode::kRZ4TextBoxInputModeAny, {}, "", true, ""},
        {Mode::kRZ4TextBoxInputModeAny, {"x/", "é"}, "x/é", true, "x/é"},
        // The number modes keep every key; see ANumberBoxKeepsEveryKey... below.
        {Mode::kRZ4TextBoxInputModePhoneNumber, {"+", "4930123456"}, "+4930123456", true, "+4930123456"},
        {Mode::kRZ4TextBoxInputModePhoneNumber, {"+", "49301"}, "+49301", false, ""},
        {Mode::kRZ4TextBoxInputModeEmail, {"a.b@c", "X", ".de"}, "a.b@c.de", true, "a.b@c.de"},
        {Mode::kRZ4TextBoxInputModeUrl,
         {"http://www.example.com/a"},
         "http://www.example.com/a",
         true,
         "http://www.example.com/a"},
        {Mode::kRZ4TextBoxInputModeIPv4, {"192.168.1."}, "192.168.1.", false, ""},
        {Mode::kRZ4TextBoxInputModeIPv4, {"192.168.1.20"}, "192.168.1.20", true, "192.168.1.20"},
        // An address keeps every digit and dot typed and is judged whole: a refused digit dropped
        // would make another, routable address of it.
        {Mode::kRZ4TextBoxInputModeIPv4, {"192.168.1.20", "."}, "192.168.1.20.", false, ""},
        {Mode::kRZ4TextBoxInputModeIPv4, {"192.168.1.25", "6"}, "192.168.1.256", false, ""},
        {Mode::kRZ4TextBoxInputModeIPv4, {"9", "9", "9", ".1.2.3"}, "999.1.2.3", false, ""},
        {Mode::kRZ4TextBoxInputModeIPv4, {"10", "x", " ", "-", ".0.0.1"}, "10.0.0.1", true, "10.0.0.1"},
        {Mode::kRZ4TextBoxInputModeIPv4,
         {"255.255.255.255", "5"},
         "255.255.255.255",
         true,
         "255.255.255.255"},
        {Mode::kRZ4TextBoxInputModeIPv4, {"0", "1.", "255.", "09"}, "01.255.09", false, ""},
        {Mode::kRZ4TextBoxInputModeIPv6, {"1.2.3.4.5.6"}, "1.2.3.4.5.6", true, "1.2.3.4.5.6"},
        {Mode::kRZ4TextBoxInputModeIPv6, {"1.2.3.4"}, "1.2.3.4", false, ""},
        {Mode::kRZ4TextBoxInputModeFileName, {}, "", false, ""},
        {Mode::kRZ4TextBoxInputModeFileName, keys128, name128, true, name128},
        {Mode::kRZ4TextBoxInputModeFileName, keys129, name128, true, name128},
        {Mode::kRZ4TextBoxInputModeFileName, {"a", "/", "b"}, "ab", true, "ab"},
        {Mode::kRZ4TextBoxInputModeFileName, {"Café Ü"}, "Caf ", true, "Caf "},
        {Mode::kRZ4TextBoxInputModeFileName, {"A", "/ü:b"}, "Ab", true, "Ab"},
        {Mode::kRZ4TextBoxInputModeFileName, {"ß"}, "", false, ""},
        {Mode::kRZ4TextBoxInputModeFileName, {fileName}, fileName, true, fileName},
    };
    RZ4TextBox* box = addBox("box");
    for (const Case& c : cases) {
        std::string label = "mode " + std::to_string(c.mode) + " typing";
        // The label names the row in a failure message. A key longer than 20 bytes is cut to its
        // first three, so a long insertion does not drown the output.
        for (const auto& k : c.keys) label += " '" + (k.size() > 20 ? k.substr(0, 3) + "..." : k) + "'";
        SCOPED_TRACE(label);
        box->setContentText("");
        box->setInputMode(c.mode);
        // An assertion that ends the test, not just an expectation: if the mode had not been
        // taken, the box would still follow the previous row's rule and all later checks would
        // judge the wrong pattern.
        ASSERT_EQ(box->getInputMode(), c.mode) << "the pattern compiles";
        box->setFocus(true);
        // Each key is an insertion of its own, so the box has to decide on it with only the text
        // typed so far, as it does with a real keyboard.
        for (const auto& key : c.keys) type(key);
        EXPECT_EQ(box->getContentText(), c.text);
        // The count is in bytes, as std::string::size is, so a character outside ASCII counts more
        // than once.
        EXPECT_EQ(box->getCharCount(), static_cast<int>(c.text.size()));
        EXPECT_EQ(box->isComplete(), c.complete);
        box->setFocus(false);
        EXPECT_EQ(box->getContentText(), c.afterFocusLoss);
    }
}

// A text set by the owner is filtered in the name mode and judged whole in the numeric one.
// "Soirée à deux" loses é and à, which leaves the two spaces around à side by side: "Soire  deux".
// A name with nothing that can stay is still taken, as an empty text.
TEST_F(RZ4TextBoxTest, ANameGivenWholeKeepsTheCharactersItCanHoldAndOtherModesRefuseIt) {
    const struct {
        Mode mode;
        const char* given;
        bool taken;
        const char* text;
    } cases[] = {
        {Mode::kRZ4TextBoxInputModeFileName, "Soirée à deux", true, "Soire  deux"},
        {Mode::kRZ4TextBoxInputModeFileName, "Evening", true, "Evening"},
        {Mode::kRZ4TextBoxInputModeFileName, "ÄÖÜ", true, ""},
        {Mode::kRZ4TextBoxInputModeNumeric, "12a", false, "7"},
    };
    RZ4TextBox* box = addBox("box");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        box->setInputMode(c.mode);
        box->setContentText("");
        // Gives the numeric row a text to lose. The refused "12a" must leave this "7" in place,
        // which an empty box could not show.
        if (c.mode == Mode::kRZ4TextBoxInputModeNumeric) box->setContentText("7");
        EXPECT_EQ(box->setContentText(c.given), c.taken);
        EXPECT_EQ(box->getContentText(), std::string(c.text));
    }
}

TEST_F(RZ4TextBoxTest, EnterOnACompleteTextSendsChangeAndEnterThenGivesTheFocusUp) {
    RZ4TextBox* box = addBox("box");
    box->setFocus(true);
    // Taking the focus has already logged its own events, 4 and 16, as the touch test below spells
    // out; they are dropped here so that the list holds only what the typing caused.
    log->entries.clear();
    // The text, the line feed and a further letter come in one insertion. The part before the line
    // feed is entered, the line feed ends the entry, and the "c" after it goes nowhere.
    type("ab\nc");
    EXPECT_EQ(box->getContentText(), std::string("ab")) << "the line feed ends the input";
    // The order is a promise to the owners: the change (1) comes before the enter (2), so the
    // handler of 2 finds the final text, and the loss of the focus (8) and of the keyboard (32)
    // follow only after that.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:1", "box:2", "box:8", "box:32"}));
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    EXPECT_FALSE(CCEGLView::sharedOpenGLView()->isIMEKeyboardOpen());
    EXPECT_FALSE(box->getCursor()->isVisible());
}

// Return does not insist on a complete address. It sends 2, gives the focus up, and the incomplete
// text is emptied on the way, so each row ends with an empty box whatever was typed. The character
// \x03 counts as an enter as well; with nothing typed before it there is no 1.
TEST_F(RZ4TextBoxTest, EnterOnAnIncompleteTextEndsTheEntryAsATouchElsewhereDoes) {
    const struct {
        const char* input;
        std::vector<std::string> events;
        // Set for the rows where the input holds a refused character. There the Return typed along
        // with it sends a second 64 and leaves the focus alone, and the test has to press Return
        // once more to end the entry.
        bool returnAgain = false;
    } cases[] = {
        {"192.168\r", {"box:1", "box:2", "box:8", "box:32"}},
        {"\x03", {"box:2", "box:8", "box:32"}},
        // Kept whole for the owners of 2 and 8 to refuse, then emptied as the focus goes.
        {"192.168.1.20.\n", {"box:1", "box:2", "box:8", "box:32"}},
        // A refused character in the same input is said, and the Return typed with it says that the
        // next one takes the text as it shows; that one ends it.
        {"\xC3\xB8\r", {"box:64", "box:64", "box:2", "box:8", "box:32"}, true},
        {"1x\r", {"box:64", "box:64", "box:2", "box:8", "box:32"}, true},
    };
    RZ4TextBox* box = addBox("box");
    box->setInputMode(Mode::kRZ4TextBoxInputModeIPv4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        box->setContentText("");
        box->setFocus(true);
        // Cleared after setFocus, which logs events of its own in every round.
        log->entries.clear();
        // "1x" is one insertion and the address mode refuses it as a whole because of the x. The 1
        // does not get in either, which is why that row expects no "box:1".
        type(c.input);
        if (c.returnAgain) {
            EXPECT_EQ(RZ4TextBox::hasFocus, box) << "the first Return only said it";
            type("\r");
        }
        EXPECT_EQ(log->entries, c.events);
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        EXPECT_FALSE(CCEGLView::sharedOpenGLView()->isIMEKeyboardOpen());
        EXPECT_FALSE(box->getCursor()->isVisible());
        // Holds for all rows, since none of the typed texts is a full address: 192.168 lacks two
        // numbers and 192.168.1.20. has a dot too many.
        EXPECT_EQ(box->getContentText(), std::string());
    }
}

TEST_F(RZ4TextBoxTest, TouchesMoveTheFocusFromTheOldBoxToTheNewOne) {
    RZ4TextBox* first = addBox("first", 300.f, 300.f);
    RZ4TextBox* second = addBox("second", 300.f, 400.f);
    first->setInputMode(Mode::kRZ4TextBoxInputModeIPv4);

    // A box is 200 by 30 and placed by its centre, so the first one covers x 200 to 400 and y 285
    // to 315. This point lies inside, away from the centre.
    tap(250.f, 310.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, first);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"first:4", "first:16"}));
    EXPECT_TRUE(first->getCursor()->isVisible());
    // Left incomplete on purpose, so that the loss of the focus further down has something to
    // empty.
    type("10.0");

    log->entries.clear();
    // The second box covers y 385 to 415, so this touch lands one point above its lower edge and
    // ten points in from its right one.
    tap(390.f, 386.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, second);
    // The old box finishes completely, with 8 and 32, before the new one starts with 4 and 16. An
    // owner saving on 8 therefore acts before anything is reported by the next box.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"first:8", "first:32", "second:4", "second:16"}));
    EXPECT_EQ(first->getContentText(), std::string()) << "the incomplete address was emptied";
    EXPECT_FALSE(first->getCursor()->isVisible());
    EXPECT_TRUE(second->getCursor()->isVisible());

    type("x");
    EXPECT_EQ(second->getContentText(), std::string("x")) << "typed text goes to the new holder";

    log->entries.clear();
    tap(700.f, 700.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"second:8", "second:32"}));
    EXPECT_EQ(second->getContentText(), std::string("x"));
}

TEST_F(RZ4TextBoxTest, AHeldFocusStaysThroughTouchesOutsideAndEntersUntilGivenUp) {
    RZ4TextBox* held = addBox("held", 300.f, 300.f);
    RZ4TextBox* other = addBox("other", 300.f, 400.f);
    // From here on, neither a touch beside the boxes nor an enter takes the focus away. Another
    // box being touched, or an explicit setFocus(false), still does, and the end of the test goes
    // through both.
    held->setHoldsFocus(true);
    held->setFocus(true);
    tap(700.f, 700.f);
    type("ab\r");
    EXPECT_EQ(RZ4TextBox::hasFocus, held) << "neither the touch outside nor the enter took it";
    // Typing after the Return proves that the box is still attached to the keyboard and not merely
    // still named in hasFocus: the "c" joins the "ab" typed before.
    type("c");
    EXPECT_EQ(held->getContentText(), std::string("abc"));

    // A name box held for a dialog: the Return after a character it cannot hold first says that
    // the next one takes the name as it shows, which then reaches the owner.
    held->setInputMode(Mode::kRZ4TextBoxInputModeFileName);
    // Set while the box has the focus. An owner's text sends no event and is not an edit, so the
    // log below starts from the typed input alone.
    held->setContentText("Live");
    log->entries.clear();
    type("\xC3\xB8\r");
    EXPECT_EQ(log->entries, (std::vector<std::string>{"held:64", "held:64"}));
    // The text has two parts: the reason, which quotes the refused character and lists the
    // permitted ones, and on a new line what the next Return will do, quoting the name as it now
    // shows.
    EXPECT_EQ(held->refusalText(),
              "\"\xC3\xB8\" cannot be in a name. " + std::string(RZ4TextBox::kNameCharacters) +
                  "\nReturn again takes \"Live\" as it shows");
    type("\r");
    EXPECT_EQ(log->entries, (std::vector<std::string>{"held:64", "held:64", "held:2"}));
    EXPECT_EQ(held->getContentText(), std::string("Live"));
    EXPECT_EQ(held->refusalText(), "") << "the entry ended, and its note with it";
    log->entries.clear();
    // The name mode filters an insertion character by character, unlike the address mode: the "!"
    // is kept and logged as 1, the other character is refused with 64, and the Return in the same
    // input gives the second 64. Only the Return after that sends 2.
    type("!\xC3\xB8\n");
    type("\n");
    EXPECT_EQ(log->entries, (std::vector<std::string>{"held:1", "held:64", "held:64", "held:2"}));
    EXPECT_EQ(held->getContentText(), std::string("Live!"));

    tap(300.f, 400.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, other) << "another box touched still takes it";
    // The first call takes the focus back from the other box, the second gives it up. Holding the
    // focus does not resist the code that owns the box.
    held->setFocus(true);
    held->setFocus(false);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    other->setFocus(false);
}

/// A keypad listener beside the boxes, as a dialog is: it notes each Escape it hears.
class EscapeListener : public CCObject, public CCKeypadDelegate {
public:
    void keyEscapeClicked() override { ++heard; }
    int heard = 0;
};

// Goes through the keypad dispatcher and not to a box, so the focused box, unfocused ones and a
// dialog's listener have the same chance to hear it. The tests below depend on this to see who
// reacts.
void pressEscape() {
    CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeEscapeClicked);
}

// Escape differs from every other end of an entry in that the text goes back first. When 8 arrives
// the box no longer holds an edit, so an owner that saves on 8 has nothing to save.
TEST_F(RZ4TextBoxTest, EscapeTakesAnEditBackToTheOwnersTextAndEndsTheFocusWithoutAChange) {
    const struct {
        const char* owners;  // what the owner last set, "" for nothing
        const char* typed;
    } cases[] = {
        {"100.00", "150"},
        {"100.00", "-"},  // the edit began by erasing
        {"", "42"},
    };
    RZ4TextBox* box = addBox("box");
    box->setInputMode(Mode::kRZ4TextBoxInputModeDecimal);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setContentText(c.owners);
        EXPECT_FALSE(box->isEdited());
        box->setFocus(true);
        // One deletion for each byte, which is one for each character only because the owners'
        // texts are plain ASCII. With an empty text the loop does not run.
        for (size_t n = std::string(c.owners).size(); n > 0; --n) box->deleteBackward();
        type(c.typed);
        EXPECT_TRUE(box->isEdited());
        log->entries.clear();
        pressEscape();
        EXPECT_EQ(box->getContentText(), std::string(c.owners));
        // With nothing set by the owner, the way back leads to an empty text, so the label must
        // show the placeholder and not the last thing typed.
        EXPECT_EQ(shown(box), *c.owners ? std::string(c.owners) : std::string("Name"));
        EXPECT_FALSE(box->isEdited());
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        EXPECT_EQ(log->entries, (std::vector<std::string>{"box:8", "box:32"})) << "no change, no enter";
    }
    log->entries.clear();
    pressEscape();
    EXPECT_TRUE(log->entries.empty()) << "a box without the focus ignores Escape";
}

/// An owner as the screens have one: an enter or a focus loss saves the box's text while the box
/// holds an edit.
class Saver : public CCObject {
public:
    void onEnd(CCObject* sender, unsigned int) {
        auto* box = static_cast<RZ4TextBox*>(sender);
        // The handler hears both 2 and 8 for one Return. It must save only once, so isEdited has
        // to be true while the handlers of 2 run and false by the time 8 is sent.
        if (box->isEdited()) saved.emplace_back(box->getContentText());
    }
    std::vector<std::string> saved;
};

// The text Escape returns to moves forward with each commit. In the Enter row the owner opens with
// 99999, the user enters 3128, then edits it to 31299 and escapes: the result is 3128, not the
// 99999 the screen started with.
TEST_F(RZ4TextBoxTest, EscapeGivesBackTheTextLastCommittedAndNeverMakesTheOwnerSave) {
    enum class Commit { None, Enter, TouchElsewhere, FocusGivenUp, OwnerSets };
    const struct {
        const char* name;
        Commit commit;
        // Empty in two rows for different reasons: in the first nothing was ended, and in the last
        // the text came from the owner itself, which does not count as an edit to save.
        std::vector<std::string> saved;  // what the owner saved of the first edit
        const char* afterEscape;
    } cases[] = {
        {"nothing committed", Commit::None, {}, "99999"},
        {"return", Commit::Enter, {"3128"}, "3128"},
        {"a touch elsewhere", Commit::TouchElsewhere, {"3128"}, "3128"},
        {"the focus given up", Commit::FocusGivenUp, {"3128"}, "3128"},
        {"the owner's own text", Commit::OwnerSets, {}, "3128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RZ4TextBox* box = addBox("port");
        box->setInputMode(Mode::kRZ4TextBoxInputModeNumeric);
        auto* owner = new Saver();
        box->addTargetWithActionForEvents(
            owner, cccontrol_selector(Saver::onEnd),
            RZ4TextBox::kRZ4TextBoxEventEnter | RZ4TextBox::kRZ4TextBoxEventFocusLost);
        box->setContentText("99999");  // as the screen opened
        tap(300.f, 300.f);
        // Five deletions for the five digits of 99999, so the box is empty and focused whichever
        // way the row goes on.
        for (int n = 0; n < 5; ++n) box->deleteBackward();
        switch (c.commit) {
            case Commit::None:
                break;
            case Commit::Enter:
                type("3128\r");
                break;
            case Commit::TouchElsewhere:
                type("3128");
                tap(700.f, 700.f);
                break;
            case Commit::FocusGivenUp:
                type("3128");
                box->setFocus(false);
                break;
            case Commit::OwnerSets:
                box->setContentText("3128");
                break;
        }
        EXPECT_EQ(owner->saved, c.saved) << "an enter and the focus loss after it save once";
        // Whatever the first edit saved has been checked, so from here on the list can only hold
        // what the second edit or Escape causes.
        owner->saved.clear();

        // The rows that committed 3128 touch the box again and take off the 8, which leaves 312 to
        // type on. In the first row the box still has the focus and an empty text, and a deletion
        // would find nothing.
        if (c.commit != Commit::None) {
            tap(300.f, 300.f);  // touched again
            box->deleteBackward();
        }
        type("99");
        // Without the focus the box would ignore Escape, and the checks that follow would say
        // nothing about the way back.
        ASSERT_EQ(RZ4TextBox::hasFocus, box);
        pressEscape();
        EXPECT_EQ(box->getContentText(), std::string(c.afterEscape));
        EXPECT_EQ(shown(box), std::string(c.afterEscape));
        // The operand after << is evaluated only when the expectation fails, that is when the list
        // has an entry, so front() is not called on an empty vector.
        EXPECT_TRUE(owner->saved.empty()) << "Escape saved " << owner->saved.front();
        EXPECT_FALSE(box->isEdited());

        // The box leaves the stage before its owner is released, so that no later event of this
        // box finds an owner that is gone. It also frees the place for the next row's box.
        box->removeFromParent();
        owner->release();
    }
}

// What the owner's handler of 2 or 8 finds as an entry ends: the figure, or the box's refusal.
class FigureOwner : public CCObject {
public:
    void onEnd(CCObject* sender, unsigned int) {
        auto* box = static_cast<RZ4TextBox*>(sender);
        // The refusal is asked first, because by then the box already shows the owner's earlier
        // text again and the text alone would look like an ordinary figure. The second question
        // keeps the later event of the same end silent: once the figure is handed over, isEdited
        // is false.
        if (box->figureRefused())
            seen.emplace_back("refused, showing " + std::string(box->getContentText()));
        else if (box->isEdited())
            seen.emplace_back(box->getContentText());
    }
    std::vector<std::string> seen;
};

// Each row starts from the owner's "20", erases it, types key by key and ends the entry. A
// readable figure comes out in its plain form, so "080" gives 80 and ",25" gives 0.25. Anything
// else is refused as a whole: "1e3" becomes neither 1 nor 13, and 20 comes back.
TEST_F(RZ4TextBoxTest, ANumberBoxKeepsEveryKeyAndTakesTheFigureWholeOrRefusesItAsTheEntryEnds) {
    const struct {
        Mode mode;
        const char* typed;  // key by key, after the owner's "20" was erased
        bool byReturn;
        // Compared as a list with exactly one element. Return sends both 2 and 8, a touch
        // elsewhere only 8, and in both cases the owner must learn of the result one single time.
        const char* seen;  // what the owner's handlers find, once
        const char* kept;  // what the box shows afterwards
    } cases[] = {
        // A figure in its shown form: a point with no fraction is the whole number.
        {Mode::kRZ4TextBoxInputModeDecimal, "5.", true, "5", "5"},
        {Mode::kRZ4TextBoxInputModeDecimal, "5.", false, "5", "5"},
        {Mode::kRZ4TextBoxInputModeDecimal, "-12.", true, "-12", "-12"},
        {Mode::kRZ4TextBoxInputModeDecimal, "0,", false, "0", "0"},  // the comma is the point
        {Mode::kRZ4TextBoxInputModeDecimal, ",25", true, "0.25", "0.25"},
        {Mode::kRZ4TextBoxInputModeNumeric, "080", true, "80", "80"},
        // No figure: refused whole, never a number of what is left; the owner's text shows again,
        // and Return ends the entry all the same.
        {Mode::kRZ4TextBoxInputModeDecimal, "1e3", true, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeDecimal, "1e3", false, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeDecimal, "1,5,2", true, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeDecimal, ".", true, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeDecimal, "-", false, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeDecimal, "", true, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeNumeric, "8.5", true, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeNumeric, "-5", false, "refused, showing 20", "20"},
        {Mode::kRZ4TextBoxInputModeNumeric, "a", true, "refused, showing 20", "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " \"" + c.typed + "\"" +
                     (c.byReturn ? " and Return" : " and a touch elsewhere"));
        RZ4TextBox* box = addBox("figure");
        box->setInputMode(c.mode);
        box->setContentText("20");
        auto* owner = new FigureOwner();
        box->addTargetWithActionForEvents(
            owner, cccontrol_selector(FigureOwner::onEnd),
            RZ4TextBox::kRZ4TextBoxEventEnter | RZ4TextBox::kRZ4TextBoxEventFocusLost);
        tap(300.f, 300.f);
        // Two deletions for the two digits of "20". The row with an empty typed text stops here
        // and shows that an erased figure is refused unless a rule permits it.
        box->deleteBackward();
        box->deleteBackward();
        // Every character is its own insertion, so the box meets half a figure such as "-" or "1e"
        // on the way and has to keep it without judging it yet.
        for (const char* key = c.typed; *key; ++key) type(std::string(1, *key));
        // A decimal comma too: what was typed is in view until the entry ends.
        EXPECT_EQ(box->getContentText(), std::string(c.typed)) << "every key stays while typing, as typed";
        if (c.byReturn)
            type("\r");
        else
            tap(700.f, 700.f);
        EXPECT_EQ(owner->seen, std::vector<std::string>{c.seen}) << "one end, seen once";
        EXPECT_EQ(box->getContentText(), std::string(c.kept));
        EXPECT_FALSE(box->figureRefused()) << "only while the end's handlers run";
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr) << "the entry ended";
        box->removeFromParent();
        owner->release();
    }
}

TEST_F(RZ4TextBoxTest, AnOwnersRuleNarrowsWhatANumberBoxTakesButNotItsKind) {
    RZ4TextBox* box = addBox("port");
    box->setInputMode(Mode::kRZ4TextBoxInputModeNumeric);
    NumberEntry::Rule port;
    // Asks for more than the numeric mode gives. The mode wins: the rule read back has no
    // fraction, so an owner can tighten the range of such a box but cannot turn it into a decimal
    // one.
    port.fraction = true;  // the numeric mode's figures stay whole
    port.lowest = 1;
    port.highest = 65535;
    // Lets an erased box count as a valid entry. Without it an empty text is refused and the
    // earlier figure returns, as in the table of the test above.
    port.emptyTaken = true;
    box->setNumberRule(port);
    EXPECT_FALSE(box->getNumberRule().fraction);
    // The rows sit at the edges of the range 1 to 65535: 65536 is one too many, 0 is one too few,
    // and 1 is the lowest that passes. The empty text passes through emptyTaken and stays empty.
    const struct {
        const char* typed;
        bool refused;
        const char* kept;
    } cases[] = {{"65536", true, "3128"}, {"0", true, "3128"}, {"", false, ""}, {"1", false, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Restores the same starting text in every round, so a refusal can be told by 3128 coming
        // back.
        box->setContentText("3128");
        tap(300.f, 300.f);
        while (*box->getContentText()) box->deleteBackward();
        type(c.typed);
        log->entries.clear();
        bool refused = false;
        auto* owner = new FigureOwner();
        box->addTargetWithActionForEvents(owner, cccontrol_selector(FigureOwner::onEnd),
                                          RZ4TextBox::kRZ4TextBoxEventEnter);
        type("\r");
        // rfind with position 0 tests whether the entry begins with "refused". The check for an
        // empty list comes first, as seen[0] needs an element.
        refused = !owner->seen.empty() && owner->seen[0].rfind("refused", 0) == 0;
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(box->getContentText(), std::string(c.kept));
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr) << "Return ended the entry, an empty one too";
        // A null action stands for every action of this target. The box is used again in the next
        // round, so the handler has to be gone before the owner is released on the line after.
        box->removeTargetWithActionForEvents(owner, nullptr, RZ4TextBox::kRZ4TextBoxEventEnter);
        owner->release();
    }
}

// A box that holds the focus for a dialog must not react to Escape at all: the text keeps the
// typed 2 and the focus stays. What happens to the entry is then up to the dialog, which hears the
// same key.
TEST_F(RZ4TextBoxTest, EscapeLeavesABoxHeldForADialogToTheDialog) {
    auto* dialog = new EscapeListener();
    CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(dialog);
    RZ4TextBox* held = addBox("held");
    held->setContentText("Preset 1");
    held->setHoldsFocus(true);
    held->setFocus(true);
    type("2");
    pressEscape();
    EXPECT_EQ(dialog->heard, 1) << "the dialog hears its Escape";
    EXPECT_EQ(held->getContentText(), std::string("Preset 12"));
    EXPECT_EQ(RZ4TextBox::hasFocus, held);
    // The dispatcher is shared and outlives this test, so the listener is taken off it before its
    // own reference is given back.
    CCDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(dialog);
    dialog->release();
    held->setFocus(false);
}

/// A handler that takes every touch before the boxes could (as a button or a menu tile does),
/// noting in the log whether a box still held the focus when the touch reached it.
class Taker : public CCObject, public CCTouchDelegate {
public:
    explicit Taker(widgettest::EventLog* log) : m_log(log) {}
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        // Reads the static focus at the very moment the touch arrives. Since the entry goes into
        // the same log as the box's events, its position shows whether the edit was ended before
        // or after this handler acted.
        m_log->entries.push_back(RZ4TextBox::hasFocus ? "taken while focused" : "taken");
        return true;
    }

private:
    widgettest::EventLog* m_log;
};

TEST_F(RZ4TextBoxTest, ATouchThatAnotherHandlerTakesFirstStillEndsTheEditBeforeItActs) {
    RZ4TextBox* box = addBox("box", 300.f, 300.f);
    box->setInputMode(Mode::kRZ4TextBoxInputModeDecimal);
    Taker* taker = new Taker(log);
    // The priority of menus, with the last argument set to swallow touches. A touch claimed here
    // goes no further down the ordinary chain, so the box cannot depend on receiving it that way
    // to end its edit.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(taker, kCCMenuHandlerPriority,
                                                                            true);
    box->setFocus(true);
    type("6,5");
    log->entries.clear();

    // Inside the box the edit goes on, though the taker swallows the touch.
    tap(300.f, 300.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, box);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"taken while focused"}));

    // Elsewhere the box reports the edit (8) and lets the keyboard go before the taker acts.
    log->entries.clear();
    tap(700.f, 700.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    // "taken" without "while focused", after 8 and 32: a button pressed this way already finds the
    // edited value saved.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:8", "box:32", "taken"}));
    EXPECT_EQ(box->getContentText(), std::string("6.5"));

    // No box focused: the touch only reaches the taker.
    log->entries.clear();
    tap(700.f, 700.f);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"taken"}));

    // A focus held for a dialog stays.
    box->setHoldsFocus(true);
    box->setFocus(true);
    log->entries.clear();
    tap(700.f, 700.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, box);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"taken while focused"}));
    box->setFocus(false);
    CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(taker);
    taker->release();
}

TEST_F(RZ4TextBoxTest, CommitFocusWithinEndsOnlyTheFocusOfABoxInsideTheNode) {
    CCNode* screen = CCNode::create();
    scene->addChild(screen);
    // Made by hand, because this box has to sit below a node of its own. It hangs two levels down,
    // in a group inside the screen, so a search through the direct children alone would not find
    // it. Its link to the log and its name are added by hand too.
    RZ4TextBox* inside = RZ4TextBox::create(ccBLACK, "", CCSize(200.f, 30.f), kCCTextAlignmentLeft, nullptr,
                                            "Arial", 15.f, 2.f, kTextGreen, kPlaceHolderGrey);
    ASSERT_NE(inside, nullptr);
    inside->addTargetWithActionForEvents(log, cccontrol_selector(widgettest::EventLog::onEvent), kAllFlags);
    log->name(inside, "inside");
    CCNode* group = CCNode::create();
    screen->addChild(group);
    group->addChild(inside);
    RZ4TextBox* outside = addBox("outside");

    // The outside box goes first, to show that the call looks at where the focused box is and does
    // not simply end any focus.
    outside->setFocus(true);
    log->entries.clear();
    RZ4TextBox::commitFocusWithin(screen);
    EXPECT_EQ(RZ4TextBox::hasFocus, outside) << "a box elsewhere keeps its focus";
    EXPECT_TRUE(log->entries.empty());

    inside->setFocus(true);
    type("7");
    log->entries.clear();
    RZ4TextBox::commitFocusWithin(screen);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    // The edit ends as a loss of focus, with 8 and 32 and no enter, so an owner that saves on 8 is
    // served and one that acts on 2 is not triggered.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"inside:8", "inside:32"}));
    EXPECT_EQ(inside->getContentText(), std::string("7"));

    log->entries.clear();
    RZ4TextBox::commitFocusWithin(screen);
    // A null node is accepted and does nothing, just like a screen without a focused box.
    RZ4TextBox::commitFocusWithin(nullptr);
    EXPECT_TRUE(log->entries.empty()) << "nothing to end twice";
}

TEST_F(RZ4TextBoxTest, TheFrameABoxReportsIsWhereItIsDrawnAndHit) {
    // Placed by its centre as panels and dialogs place it; scaled, as a fitted panel may be.
    struct Case {
        CCPoint centre;
        float scale;
    };
    // The last row is at half size: its frame is 100 by 15, from 462 to 562 across and from 92.5
    // to 107.5 upwards. The touch just outside it, at 563 and 106.5, would still lie in a box of
    // full size, so a hit test that ignored the scale would show here.
    for (const Case& c : {Case{{300.f, 300.f}, 1.f}, Case{{200.f, 494.f}, 1.f}, Case{{512.f, 100.f}, 0.5f}}) {
        SCOPED_TRACE("centre " + std::to_string(c.centre.x) + "," + std::to_string(c.centre.y));
        RZ4TextBox* box = addBox("box", c.centre.x, c.centre.y);
        box->setScale(c.scale);
        const float w = 200.f * c.scale, h = 30.f * c.scale;
        const CCRect drawn(c.centre.x - w / 2, c.centre.y - h / 2, w, h);
        // The frame a picture or script reads: the content rectangle taken to the window.
        const CCPoint low = box->convertToWorldSpace(CCPointZero);
        // The corner is given in the box's own unscaled size of 200 by 30. The conversion applies
        // the scale, so the result must match the scaled frame computed above.
        const CCPoint high = box->convertToWorldSpace(CCPoint(200.f, 30.f));
        EXPECT_NEAR(low.x, drawn.getMinX(), 0.01f);
        EXPECT_NEAR(low.y, drawn.getMinY(), 0.01f);
        EXPECT_NEAR(high.x, drawn.getMaxX(), 0.01f);
        EXPECT_NEAR(high.y, drawn.getMaxY(), 0.01f);
        EXPECT_EQ(box->boundingBox().origin, drawn.origin);
        // Where the pixels are: the background fills that rectangle, the text view lies in it.
        CCNode* background = nullptr;
        for (unsigned int i = 0; i < box->getChildrenCount(); ++i) {
            auto* child = dynamic_cast<CCNode*>(box->getChildren()->objectAtIndex(i));
            // The background is told from the other children by its z order.
            if (child->getZOrder() == 100000) background = child;
        }
        ASSERT_NE(background, nullptr);
        const CCPoint bgLow = background->convertToWorldSpace(CCPointZero);
        const CCPoint bgHigh = background->convertToWorldSpace(
            CCPoint(background->getContentSize().width, background->getContentSize().height));
        EXPECT_NEAR(bgLow.x, drawn.getMinX(), 0.01f);
        EXPECT_NEAR(bgLow.y, drawn.getMinY(), 0.01f);
        EXPECT_NEAR(bgHigh.x, drawn.getMaxX(), 0.01f);
        EXPECT_NEAR(bgHigh.y, drawn.getMaxY(), 0.01f);
        const CCPoint view = box->getTextView()->convertToWorldSpace(CCPointZero);
        EXPECT_TRUE(drawn.containsPoint(view));
        // A touch just inside each corner takes the focus; one just outside gives it up.
        tap(drawn.getMinX() + 1.f, drawn.getMinY() + 1.f);
        EXPECT_EQ(RZ4TextBox::hasFocus, box);
        // One point past the right edge but still within the height, so only the horizontal bound
        // decides that this touch is outside.
        tap(drawn.getMaxX() + 1.f, drawn.getMaxY() - 1.f);
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
        tap(drawn.getMaxX() - 1.f, drawn.getMaxY() - 1.f);
        EXPECT_EQ(RZ4TextBox::hasFocus, box);
        box->setFocus(false);
        // The box is taken away before the next one comes, so the touches of a row can only meet
        // the box of that row.
        box->removeFromParentAndCleanup(true);
    }
}

// The first two calls only report a new keyboard height: 300 is logged as 16 and 0 as 32, and the
// focus is still there. The focus ends with the notice that the keyboard will hide, which adds 8
// and another 32.
TEST_F(RZ4TextBoxTest, TheKeyboardGoingAwayEndsTheFocus) {
    RZ4TextBox* box = addBox("box");
    box->setFocus(true);
    log->entries.clear();
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardDimensionChanged(1024.f, 300.f);
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardDimensionChanged(1024.f, 0.f);
    CCIMEKeyboardNotificationInfo info;
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillHide(info);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:16", "box:32", "box:8", "box:32"}));
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
}

TEST_F(RZ4TextBoxTest, OnlyTheFocusedBoxRecordsTheKeyboardItIsToldOfThenSaysSo) {
    RZ4TextBox* focused = addBox("focused");
    RZ4TextBox* other = addBox("other", 300.f, 500.f);
    EXPECT_TRUE(focused->getKeyboardEndRect().equals(CCRectZero)) << "all zero before the first";
    focused->setFocus(true);
    log->entries.clear();
    CCIMEKeyboardNotificationInfo info;
    // A keyboard sliding in from below: it starts with its top at the screen's lower edge, y -300
    // to 0, and ends at 0 to 300. The two rectangles differ, so begin and end cannot be mixed up
    // unnoticed.
    info.begin = CCRect(0.f, -300.f, 1024.f, 300.f);
    info.end = CCRect(0.f, 0.f, 1024.f, 300.f);
    info.duration = 0.25f;
    CCIMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"focused:16"}));
    EXPECT_TRUE(focused->getKeyboardBeginRect().equals(info.begin));
    EXPECT_TRUE(focused->getKeyboardEndRect().equals(info.end));
    EXPECT_FLOAT_EQ(focused->getKeyboardDuration(), 0.25f);
    // The notice is sent to all through the shared dispatcher, yet the box without the focus keeps
    // its zeros.
    EXPECT_TRUE(other->getKeyboardEndRect().equals(CCRectZero));
    EXPECT_FLOAT_EQ(other->getKeyboardDuration(), 0.f);
    focused->setFocus(false);
}

TEST_F(RZ4TextBoxTest, DeletingRemovesWholeCharactersAndNothingFromAnEmptyText) {
    RZ4TextBox* box = addBox("box");
    box->setSecureTextEntry(true);
    box->setFocus(true);
    log->entries.clear();
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_TRUE(log->entries.empty()) << "deleting from the empty text sends nothing";

    // Three characters of one, two and three bytes. The count is therefore 6 while the mask has
    // three stars: the count follows bytes, the mask follows characters.
    ASSERT_TRUE(box->setContentText("a\xC3\xA9\xE2\x82\xAC"));  // a, e acute, euro sign
    EXPECT_EQ(box->getCharCount(), 6);
    EXPECT_EQ(shown(box), "***");
    const struct {
        const char* text;
        const char* mask;
    } steps[] = {{"a\xC3\xA9", "**"}, {"a", "*"}, {"", "Name"}};
    // Each deletion takes one whole character from the end, so the bytes go from 6 to 3, to 1 and
    // to 0. Cutting a single byte would leave a broken sequence behind. At the end the placeholder
    // appears, which is not masked.
    for (const auto& s : steps) {
        CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
        EXPECT_EQ(box->getContentText(), std::string(s.text));
        EXPECT_EQ(box->getCharCount(), static_cast<int>(std::string(s.text).size()));
        EXPECT_EQ(shown(box), s.mask);
    }
    // Three deletions, three changes. Neither the attempt on the empty text nor the setContentText
    // in between added anything.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:1", "box:1", "box:1"}));
}

TEST_F(RZ4TextBoxTest, TheLabelShowsThePlaceHolderTheTextOrItsMask) {
    RZ4TextBox* box = addBox("box");
    EXPECT_EQ(shown(box), "Name");
    EXPECT_EQ(box->getLabel()->getColor(), kPlaceHolderGrey);

    box->setSecureTextEntry(true);
    box->setFocus(true);
    type("abc");
    EXPECT_EQ(shown(box), "***");
    EXPECT_EQ(box->getLabel()->getColor(), kTextGreen);
    // Switching the mask off repaints the label at once, from the text the box kept all along,
    // without another key.
    box->setSecureTextEntry(false);
    EXPECT_EQ(shown(box), "abc");

    box->setPlaceHolder("Other");
    EXPECT_EQ(shown(box), "abc") << "a non-empty text stays on show";
    box->setContentText("");
    EXPECT_EQ(shown(box), "Other");
    EXPECT_EQ(box->getLabel()->getColor(), kPlaceHolderGrey);
    // A null placeholder is accepted and stands for none: the empty box then shows an empty label.
    box->setPlaceHolder(nullptr);
    EXPECT_EQ(shown(box), "");
}

// A placeholder reads as a hint: dimmed, and not shown at all while a refusal speaks of the box (an
// emptied box beside "needs an address" must look empty), neither the box's own note nor its
// owner's refusal of the entry.
TEST_F(RZ4TextBoxTest, APlaceholderIsDimmedAndNotShownWhileARefusalSpeaksOfTheBox) {
    RZ4TextBox* box = addBox("box");
    box->setInputMode(Mode::kRZ4TextBoxInputModeIPv4);
    EXPECT_EQ(shown(box), "Name");
    EXPECT_LT(box->getLabel()->getOpacity(), 255) << "dimmed";
    box->setFocus(true);
    type("1");
    EXPECT_EQ(box->getLabel()->getOpacity(), 255) << "a text is not";

    struct Refusal {
        const char* name;
        std::function<void()> refuse;
    };
    // Two ways to the same state. The first types a character the address mode refuses, the second
    // does what an owner calls when it turns the entry down itself.
    const Refusal refusals[] = {
        {"the box's note", [] { type("x"); }},
        {"the owner's refusal", [box] { box->keepRefusedEntry(); }},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        box->setFocus(true);
        // In the first round this removes the "1" typed above. In the second the box is already
        // empty and the deletion has no effect, so both rounds start with an empty, focused box.
        CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
        ASSERT_EQ(box->getContentText(), std::string());
        EXPECT_EQ(shown(box), "Name");
        r.refuse();
        EXPECT_EQ(shown(box), "") << "an empty box beside its refusal shows no hint";
        box->keyEscapeClicked();  // given up: the hint is back
        EXPECT_EQ(shown(box), "Name");
    }
}

// The two refused texts fail differently, one for a missing last number and one for a number above
// 255, and both leave the earlier address alone. The empty text is taken although it is no
// address, so an owner can always clear the box.
TEST_F(RZ4TextBoxTest, SetContentTextAcceptsOnlyFullMatchesAndSendsNothing) {
    RZ4TextBox* box = addBox("box");
    box->setInputMode(Mode::kRZ4TextBoxInputModeIPv4);
    log->entries.clear();
    EXPECT_TRUE(box->setContentText("10.0.0.1"));
    EXPECT_FALSE(box->setContentText("10.0.0."));
    EXPECT_FALSE(box->setContentText("300.0.0.1"));
    EXPECT_EQ(box->getContentText(), std::string("10.0.0.1"));
    EXPECT_TRUE(box->setContentText(""));
    EXPECT_EQ(box->getCharCount(), 0);
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(RZ4TextBoxTest, ACustomPatternThatDoesNotCompileIsRefused) {
    RZ4TextBox* box = addBox("box");
    box->setInputMode(Mode::kRZ4TextBoxInputModeIPv4);
    // The bracket and the group are left open, so this cannot compile as a regular expression. The
    // box has to keep its former mode together with the pattern that belongs to it.
    EXPECT_FALSE(box->setCustomInputMode("([a-"));
    EXPECT_EQ(box->getInputMode(), Mode::kRZ4TextBoxInputModeIPv4);
    box->setFocus(true);
    type("x7");
    EXPECT_EQ(box->getContentText(), std::string()) << "the address pattern still applies";

    // Exactly two letters from a to f. The "a" alone is no full match but can still become one, so
    // it stays; the "g" cannot and is dropped; the "b" completes the text.
    EXPECT_TRUE(box->setCustomInputMode("[a-f]{2}"));
    EXPECT_EQ(box->getInputMode(), Mode::kRZ4TextBoxInputModeCustom);
    type("a");
    type("g");
    type("b");
    EXPECT_EQ(box->getContentText(), std::string("ab"));
    EXPECT_TRUE(box->isComplete());

    box->setInputMode(static_cast<Mode>(10));
    EXPECT_EQ(box->getInputMode(), Mode::kRZ4TextBoxInputModeCustom) << "an unknown mode changes nothing";
}

TEST_F(RZ4TextBoxTest, HandlersAreAddedPerFlagAndRemovedByTargetActionOrAll) {
    // Made without addBox, so it starts with no handler of the fixture and the lists below hold
    // only what this test registers.
    RZ4TextBox* box = RZ4TextBox::create(ccBLACK, "", CCSize(200.f, 30.f), kCCTextAlignmentLeft, nullptr,
                                         "Arial", 15.f, 2.f, ccWHITE, ccWHITE);
    scene->addChild(box);
    auto* other = new widgettest::EventLog();
    log->name(box, "box");
    other->name(box, "box");
    const auto onEvent = cccontrol_selector(widgettest::EventLog::onEvent);
    const auto onOther = cccontrol_selector(widgettest::EventLog::onOther);
    box->addTargetWithActionForEvents(log, onEvent, 1 | 2);
    box->addTargetWithActionForEvents(log, onOther, 2);
    box->addTargetWithActionForEvents(other, onEvent, 2);
    box->addTargetWithActionForEvents(other, onEvent, 2 | 128);

    // The first listener hears 1 and 2 through one action and 2 through the other, in the order
    // they were added. The flag 128 is registered and sent, yet no handler is expected to be
    // called for it.
    box->sendActionsForEvents(1 | 2 | 128);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:1", "box:2", "other box:2"}));
    EXPECT_EQ(other->entries, (std::vector<std::string>{"box:2", "box:2"})) << "added twice, called twice";

    const struct {
        const char* what;
        CCObject* target;
        SEL_CCControlHandler action;
        std::vector<std::string> logAfter;
        size_t otherAfter;
    } removals[] = {
        {"by target", other, nullptr, {"box:1", "box:2", "other box:2"}, 0},
        {"by action", nullptr, onOther, {"box:1", "box:2"}, 0},
        {"all", nullptr, nullptr, {"box:1"}, 0},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.what);
        // Only the flag 2 is named, so the handler the first listener has under 1 survives all
        // three removals.
        box->removeTargetWithActionForEvents(r.target, r.action, 2);
        log->entries.clear();
        other->entries.clear();
        box->sendActionsForEvents(1 | 2);
        EXPECT_EQ(log->entries, r.logAfter);
        EXPECT_EQ(other->entries.size(), r.otherAfter);
    }
    other->release();
}

/// A handler that, as an owner leaving its screen does, takes another listener's handlers off the
/// box and frees it.
class Dropper : public CCObject {
public:
    void onEvent(CCObject* sender, unsigned int) {
        auto* box = static_cast<RZ4TextBox*>(sender);
        // The handler runs again on later events, when the victim is long gone. The pointer is
        // cleared after the release for this reason.
        if (!victim) return;
        box->removeTargetWithActionForEvents(victim, nullptr, kAllFlags);
        victim->release();
        victim = nullptr;
    }
    // Owned: the reference from new is handed over here and given back by onEvent.
    widgettest::EventLog* victim = nullptr;
};

// A handler removed by an earlier one of the same event is not called, though its target is freed
// (under AddressSanitizer a call would read freed memory); one added meanwhile hears the next event.
TEST_F(RZ4TextBoxTest, AHandlerRemovedByAnEarlierOneOfTheSameEventIsNotCalled) {
    RZ4TextBox* box = addBox("box");
    auto* dropper = new Dropper();
    dropper->victim = new widgettest::EventLog();
    dropper->victim->name(box, "box");
    // The order of these two lines makes the case: handlers are called in the order they were
    // added, so the dropper runs while the victim's turn for the same event is still to come.
    box->addTargetWithActionForEvents(dropper, cccontrol_selector(Dropper::onEvent), 2);
    box->addTargetWithActionForEvents(dropper->victim, cccontrol_selector(widgettest::EventLog::onEvent), 2);
    log->entries.clear();

    box->sendActionsForEvents(2);
    EXPECT_EQ(dropper->victim, nullptr) << "removed and freed";
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:2"}))
        << "the box's own listener, earlier, still hears it";

    auto* late = new widgettest::EventLog();
    late->name(box, "box");
    struct Adder : CCObject {
        void onEvent(CCObject* sender, unsigned int) {
            // The adder hears the second event too. Without this guard it would register the late
            // listener again, once for each event.
            if (added) return;
            added = true;
            static_cast<RZ4TextBox*>(sender)->addTargetWithActionForEvents(
                late, cccontrol_selector(widgettest::EventLog::onEvent), 2);
        }
        widgettest::EventLog* late = nullptr;
        bool added = false;
    } adder;
    adder.late = late;
    box->addTargetWithActionForEvents(&adder, cccontrol_selector(Adder::onEvent), 2);
    // The late listener is added while this event is being sent and must wait. The call after it
    // is the first one it can hear.
    box->sendActionsForEvents(2);
    EXPECT_TRUE(late->entries.empty()) << "added during the event";
    box->sendActionsForEvents(2);
    EXPECT_EQ(late->entries, (std::vector<std::string>{"box:2"}));
    // The adder lives on the stack and ends with this function, while the box stays until
    // TearDown, so its handler must not stay behind. The late listener is taken off for the same
    // reason before it is released.
    box->removeTargetWithActionForEvents(&adder, nullptr, kAllFlags);
    box->removeTargetWithActionForEvents(late, nullptr, kAllFlags);
    late->release();
    dropper->release();
}

TEST_F(RZ4TextBoxTest, TheEndOfALongTextStaysInViewOnlyWhileFocused) {
    RZ4TextBox* box = addBox("box");
    box->setFocus(true);
    type("a fairly long text that will not fit");
    // Lets time pass, so that the scrolling has come to rest before anything is measured.
    run(1.f);
    const float view = box->getTextView()->getViewSize().width;
    const float text = box->getLabel()->getContentSize().width;
    ASSERT_GT(text, view);
    const float caret = box->getCursor()->getContentSize().width;
    // The box is 200 wide with a margin of 2; its focus frame is 2 wide: the bar ends 2 points
    // clear of the frame, inside the view.
    const float areaRight = 200.f - 2.f * 2.f;
    EXPECT_LE(areaRight, 2.f + view);
    EXPECT_NEAR(box->getCursor()->getPositionX() + caret, areaRight, 0.01f)
        << "the whole bar inside the text area, off the box's border";
    // The offset counts from the view, which begins at the margin of 2. With a text 260 wide and a
    // bar 2 wide it would be 196 - 2 - 2 - 260 = -68: the text then ends at 2 - 68 + 260 = 194,
    // and the bar fills 194 to 196.
    EXPECT_NEAR(box->getTextView()->getContentOffset().x, areaRight - 2.f - caret - text, 0.01f)
        << "the text's end just before the bar";
    EXPECT_NEAR(box->getCursor()->getPositionY(), 15.f, 0.01f) << "on the box's middle line";

    box->setFocus(false);
    run(1.f);
    // Without the focus the text returns to its beginning, so a long value is read from the start
    // again.
    EXPECT_NEAR(box->getTextView()->getContentOffset().x, 0.f, 0.01f);

    box->setContentText("");
    run(0.5f);
    EXPECT_NEAR(box->getCursor()->getPositionX(), 4.f, 0.01f);
}

TEST_F(RZ4TextBoxTest, TheTextSitsOnTheMiddleLineAndAFocusedBoxIsFramedWithItsCaretAfterTheText) {
    RZ4TextBox* box = addBox("box");
    RZ4TextBox* other = addBox("other", 300.f, 400.f);
    box->setContentText("12");
    run(0.5f);
    // Box coordinates: the view starts at the margin (2); the label's middle is the box's (15).
    const float labelMiddle = box->getTextView()->getPositionY() + box->getTextView()->getContentOffset().y +
                              box->getLabel()->getContentSize().height / 2;
    EXPECT_NEAR(labelMiddle, 15.f, 0.01f);
    EXPECT_FALSE(box->getFocusFrame()->isVisible());

    box->setFocus(true);
    run(0.5f);
    EXPECT_TRUE(box->getFocusFrame()->isVisible());
    EXPECT_FALSE(other->getFocusFrame()->isVisible());
    EXPECT_NEAR(box->getTextView()->getContentOffset().y + box->getLabel()->getContentSize().height / 2 + 2.f,
                15.f, 0.01f)
        << "focused, the line stays where it was";
    // Valid because the short text is not scrolled: the view starts at the margin of 2, so the
    // text ends at 2 plus its width.
    const float textRight = 2.f + box->getLabel()->getContentSize().width;
    EXPECT_NEAR(box->getCursor()->getPositionX(), textRight, 0.01f) << "right after the last letter";
    EXPECT_GE(box->getCursor()->getContentSize().width, 2.f);
    // The 26 is the box's height of 30 less the margin of 2 above and below, so the bar must be at
    // least 13 high.
    EXPECT_GE(box->getCursor()->getContentSize().height, 0.5f * 26.f) << "most of the line's height";

    other->setFocus(true);
    EXPECT_FALSE(box->getFocusFrame()->isVisible()) << "the look goes with the focus";
    EXPECT_TRUE(other->getFocusFrame()->isVisible());
    other->setFocus(false);
    EXPECT_FALSE(other->getFocusFrame()->isVisible());
}

TEST_F(RZ4TextBoxTest, WhileFocusedAndEmptyTheCaretStandsBeforeThePlaceholderNotOnIt) {
    RZ4TextBox* box = addBox("box");
    run(0.5f);
    EXPECT_NEAR(box->getTextView()->getContentOffset().x, 0.f, 0.01f)
        << "unfocused: the placeholder at the start";

    box->setFocus(true);
    run(1.f);
    // Box coordinates: the caret's right edge against the placeholder's first letter.
    const float caretRight = box->getCursor()->getPositionX() + box->getCursor()->getContentSize().width;
    const float textLeft = box->getTextView()->getPositionX() + box->getTextView()->getContentOffset().x;
    EXPECT_LE(caretRight, textLeft);

    type("x");
    run(1.f);
    EXPECT_NEAR(box->getTextView()->getContentOffset().x, 0.f, 0.01f) << "typed text starts at the start";
}

// In this delegate's answers true means "refused" and false lets the box go on. It refuses each
// deletion, refuses insertions only once refuseInsert is set, and notes every question whichever
// way it answers.
class Refuser : public RZ4TextBoxDelegate {
public:
    bool refuseInsert = false;
    std::vector<std::string> inserts;
    bool onTextBoxAttachWithIME(RZ4TextBox*) override { return false; }
    bool onTextBoxDetachWithIME(RZ4TextBox*) override { return false; }
    bool onTextBoxInsertText(RZ4TextBox*, const char* text, int len) override {
        inserts.emplace_back(text, static_cast<size_t>(len));
        return refuseInsert;
    }
    bool onTextBoxDeleteBackward(RZ4TextBox*, const char*, int) override { return true; }
};

TEST_F(RZ4TextBoxTest, ADelegateMayRefuseInsertionsEntersAndDeletions) {
    RZ4TextBox* box = addBox("box");
    Refuser delegate;
    box->setDelegate(&delegate);
    box->setFocus(true);
    log->entries.clear();
    type("ab\n");
    // One insertion becomes two questions, the text and then the line feed, so a delegate can
    // permit the text and still refuse the enter.
    EXPECT_EQ(delegate.inserts, (std::vector<std::string>{"ab", "\n"}));
    delegate.refuseInsert = true;
    box->setFocus(true);
    type("c\n");
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(box->getContentText(), std::string("ab"));
    // The first input ran its full course. Of the second only the new focus, 4 and 16, is logged:
    // the refused "c" gives no 1, and the refused line feed gives no 2 and leaves the focus in
    // place, which is why it is given up by hand below.
    EXPECT_EQ(log->entries,
              (std::vector<std::string>{"box:1", "box:2", "box:8", "box:32", "box:4", "box:16"}));
    box->setFocus(false);
}

TEST_F(RZ4TextBoxTest, ABackgroundImageIsStretchedToTheBoxsWidth) {
    image("Common/Field.png", 50, 30);
    RZ4TextBox* box = RZ4TextBox::create("Common/Field.png", "x", CCSize(200.f, 30.f), kCCTextAlignmentLeft,
                                         nullptr, "Arial", 15.f, 2.f, ccWHITE, ccWHITE);
    ASSERT_NE(box, nullptr);
    CCSprite* background = nullptr;
    for (unsigned int i = 0; i < box->getChildrenCount(); ++i) {
        auto* child = dynamic_cast<CCNode*>(box->getChildren()->objectAtIndex(i));
        if (child->getZOrder() == 100000) background = dynamic_cast<CCSprite*>(child);
    }
    ASSERT_NE(background, nullptr) << "the background lies below the text";
    // The picture is 50 wide and the box 200, so it is stretched by 4. The heights are both 30 and
    // stay at 1.
    EXPECT_FLOAT_EQ(background->getScaleX(), 4.f);
    EXPECT_FLOAT_EQ(background->getScaleY(), 1.f);
    EXPECT_EQ(background->getPosition(), CCPoint(100.f, 15.f)) << "centred in the box";
}

TEST_F(RZ4TextBoxTest, ABoxWhoseFontDoesNotLoadIsNotMade) {
    // The creation fails as a whole and returns null, so callers that name a font file have to
    // check the result.
    EXPECT_EQ(RZ4TextBox::create(ccBLACK, "x", CCSize(100.f, 20.f), kCCTextAlignmentLeft, "Fonts/Missing.fnt",
                                 "Arial", 15.f, 0.f, ccWHITE, ccWHITE),
              nullptr);
}

// --- Select all, copy, cut, paste ---

TEST_F(RZ4TextBoxTest, SelectAllCopyCutAndPasteActAsOnADesktopAndPastedTextPassesTheBoxsRules) {
    struct Case {
        const char* name;
        Mode mode;
        bool secure;
        std::string text;       // the owner's, before the focus
        std::string clipboard;  // before the steps
        // The one-character steps are commands, as the rows use them: A selects all, C copies, X
        // cuts, V pastes and < deletes. Any other string is typed as it stands.
        std::vector<std::string> steps;
        std::string after;
        std::string clipboardAfter;
        bool selected;
    };
    // One short of the longest name. Of the pasted "xyz" only the x still fits, which makes 128.
    const std::string longName(127, 'n');
    const std::string tooLong(CCIMEDispatcher::kLongestPaste + 1, 'x');
    // One case a line reads as the table it is.
    // clang-format off
    const Case cases[] = {
        {"typing replaces the selection", Mode::kRZ4TextBoxInputModeFileName, false, "User 13", "", {"A", "Test Store"},
         "Test Store", "", false},
        {"deleting removes the selection", Mode::kRZ4TextBoxInputModeAny, false, "127.0.0.5", "", {"A", "<"}, "", "", false},
        {"a second delete finds nothing", Mode::kRZ4TextBoxInputModeAny, false, "ab", "", {"A", "<", "<", "x"}, "x", "", false},
        {"without a selection typing appends", Mode::kRZ4TextBoxInputModeAny, false, "ab", "", {"c"}, "abc", "", false},
        {"select all on an empty text selects nothing", Mode::kRZ4TextBoxInputModeAny, false, "", "", {"A"}, "", "", false},
        {"copy takes the selection and leaves it", Mode::kRZ4TextBoxInputModeAny, false, "User 13", "old", {"A", "C"},
         "User 13", "User 13", true},
        {"copy without a selection copies nothing", Mode::kRZ4TextBoxInputModeAny, false, "User 13", "old", {"C"}, "User 13",
         "old", false},
        {"cut takes the selection out", Mode::kRZ4TextBoxInputModeAny, false, "User 13", "old", {"A", "X"}, "", "User 13",
         false},
        {"cut without a selection does nothing", Mode::kRZ4TextBoxInputModeAny, false, "User 13", "old", {"X"}, "User 13",
         "old", false},
        {"paste appends", Mode::kRZ4TextBoxInputModeAny, false, "Late ", "Set", {"V"}, "Late Set", "Set", false},
        {"paste replaces the selection", Mode::kRZ4TextBoxInputModeAny, false, "127.0.0.5", "myproxy.lan", {"A", "V"},
         "myproxy.lan", "myproxy.lan", false},
        {"cut then paste puts it back elsewhere", Mode::kRZ4TextBoxInputModeAny, false, "Set", "", {"A", "X", "Late ", "V"},
         "Late Set", "Set", false},
        {"paste takes the first line and no enter", Mode::kRZ4TextBoxInputModeAny, false, "", "one\r\ntwo", {"V"}, "one",
         "one\r\ntwo", false},
        {"paste leaves control characters out", Mode::kRZ4TextBoxInputModeAny, false, "", "a\tb\x1b" "c", {"V"}, "abc",
         "a\tb\x1b" "c", false},
        {"a line longer than any box holds pastes nothing", Mode::kRZ4TextBoxInputModeAny, false, "ab", tooLong,
         {"V"}, "ab", tooLong, false},
        {"but a long clipboard's short first line does", Mode::kRZ4TextBoxInputModeAny, false, "", "ok\n" + tooLong,
         {"V"}, "ok", "ok\n" + tooLong, false},
        {"an empty clipboard pastes nothing", Mode::kRZ4TextBoxInputModeAny, false, "ab", "", {"A", "V"}, "ab", "", true},
        {"a name keeps the characters it can hold", Mode::kRZ4TextBoxInputModeFileName, false, "", "Caf\xC3\xA9 /Night",
         {"V"}, "Caf Night", "Caf\xC3\xA9 /Night", false},
        {"a name stops at its longest", Mode::kRZ4TextBoxInputModeFileName, false, longName, "xyz", {"V"}, longName + "x",
         "xyz", false},
        {"a pasted name of nothing it can hold leaves the selection", Mode::kRZ4TextBoxInputModeFileName, false, "ab",
         "\xC3\xA9", {"A", "V"}, "ab", "\xC3\xA9", true},
        {"a number takes a pasted number", Mode::kRZ4TextBoxInputModeNumeric, false, "12", "34", {"V"}, "1234", "34", false},
        // A number box keeps every key, pasted or typed, and reads the whole figure as the entry ends.
        {"a number keeps a paste that is no number, to refuse it whole", Mode::kRZ4TextBoxInputModeNumeric, false, "12",
         "3a", {"V"}, "123a", "3a", false},
        {"a refused key leaves the selected text and its selection", Mode::kRZ4TextBoxInputModeFileName, false, "ab", "",
         {"A", "/"}, "ab", "", true},
        {"a password is never copied", Mode::kRZ4TextBoxInputModeAny, true, "secret", "old", {"A", "C"}, "secret", "old",
         true},
        {"nor cut", Mode::kRZ4TextBoxInputModeAny, true, "secret", "old", {"A", "X"}, "secret", "old", true},
        {"but typed over and pasted into", Mode::kRZ4TextBoxInputModeAny, true, "secret", "new", {"A", "V"}, "new", "new",
         false},
    };
    // clang-format on
    RZ4TextBox* box = addBox("box");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set before the text, because setContentText judges the text by the mode in
        // force at that moment.
        box->setInputMode(c.mode);
        box->setSecureTextEntry(c.secure);
        ASSERT_TRUE(box->setContentText(c.text.c_str()));
        // The clipboard is shared by all rows, so every row puts its own content there, an empty
        // one included.
        Clipboard::shared()->setText(c.clipboard);
        box->setFocus(true);
        keys(c.steps);
        EXPECT_EQ(box->getContentText(), c.after);
        EXPECT_EQ(Clipboard::shared()->text(), c.clipboardAfter);
        EXPECT_EQ(box->hasSelection(), c.selected);
        EXPECT_EQ(RZ4TextBox::hasFocus, box) << "no command ends the entry";
        // Edited means differing from what the owner set. Rows that only select, copy or are
        // refused must therefore not count as edits.
        EXPECT_EQ(box->isEdited(), c.after != c.text);
        box->setFocus(false);
    }
}

TEST_F(RZ4TextBoxTest, ACutOrADeletedSelectionIsOneChangeThatADelegateMayRefuse) {
    struct Refuser : RZ4TextBoxDelegate {
        bool onTextBoxAttachWithIME(RZ4TextBox*) override { return false; }
        bool onTextBoxDetachWithIME(RZ4TextBox*) override { return false; }
        bool onTextBoxInsertText(RZ4TextBox*, const char*, int) override { return false; }
        bool onTextBoxDeleteBackward(RZ4TextBox*, const char* text, int len) override {
            // Keeps what the box says would be deleted, with its length, so the test can see
            // whether it was asked about the last character or about the whole selection.
            asked = std::string(text, size_t(len));
            return true;
        }
        std::string asked;
    } refuser;
    RZ4TextBox* box = addBox("box");
    box->setContentText("abc");
    box->setFocus(true);
    log->entries.clear();
    keys({"A", "X"});
    // Three characters go in one cut, and the owner hears of one change.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"box:1"}));
    box->setDelegate(&refuser);
    keys({"A", "<"});
    // After the cut the box is empty. Select all then selects nothing and the deletion has nothing
    // to remove.
    EXPECT_EQ(box->getContentText(), std::string()) << "nothing left to ask about";
    box->setDelegate(nullptr);
    keys({"xyz", "A"});
    box->setDelegate(&refuser);
    keys({"<"});
    EXPECT_EQ(refuser.asked, "xyz") << "the whole selection is what would go";
    EXPECT_EQ(box->getContentText(), std::string("xyz"));
    // The delegate lives on the stack of this test, so the box must let go of it before the
    // function ends.
    box->setDelegate(nullptr);
    box->setFocus(false);
}

TEST_F(RZ4TextBoxTest, TheSelectionShowsBehindTheWholeTextUntilTheTextOrTheFocusChanges) {
    RZ4TextBox* box = addBox("box");
    CCSprite* highlight = box->getSelectionHighlight();
    ASSERT_NE(highlight, nullptr);
    box->setContentText("User 13");
    CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
    EXPECT_FALSE(highlight->isVisible()) << "a box without the focus selects nothing";

    box->setFocus(true);
    CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
    ASSERT_TRUE(highlight->isVisible());
    EXPECT_EQ(highlight->getParent(), box->getLabel()) << "it scrolls with the text";
    // In cocos2d-x a child with a negative z order is drawn before its parent, and the parent here
    // is the label itself.
    EXPECT_LT(highlight->getZOrder(), 0) << "behind the letters";
    EXPECT_FLOAT_EQ(highlight->getContentSize().width, box->getLabel()->getContentSize().width);
    EXPECT_FLOAT_EQ(highlight->getContentSize().height, box->getLabel()->getContentSize().height);
    EXPECT_NE(highlight->getColor(), box->getLabel()->getColor());

    // The mask changes the width of the label while the selection stands, and the highlight has to
    // follow it.
    box->setSecureTextEntry(true);
    EXPECT_FLOAT_EQ(highlight->getContentSize().width, box->getLabel()->getContentSize().width)
        << "it spans the mask";
    box->setSecureTextEntry(false);

    type("x");
    EXPECT_FALSE(highlight->isVisible());
    CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
    box->setFocus(false);
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_FALSE(box->hasSelection());
    box->setFocus(true);
    CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
    box->setContentText("set by the owner");
    EXPECT_FALSE(highlight->isVisible());
    box->setFocus(false);
}

// --- Tab ---

TEST_F(RZ4TextBoxTest, TabMovesTheFocusInReadingOrderEndingTheEditAsATouchOnTheNextBoxWould) {
    // Two rows of two, a hidden box and one that takes no touches between them.
    RZ4TextBox* port = addBox("port", 300.f, 400.f);
    // The boxes are added in an order that differs from the expected one. The y axis points up, so
    // address at 500 comes first, then port and user side by side at 400, from left to right, then
    // password at 200.
    RZ4TextBox* address = addBox("address", 300.f, 500.f);
    RZ4TextBox* user = addBox("user", 600.f, 400.f);
    RZ4TextBox* password = addBox("password", 300.f, 200.f);
    RZ4TextBox* hidden = addBox("hidden", 300.f, 300.f);
    RZ4TextBox* untouchable = addBox("untouchable", 600.f, 300.f);
    // Both boxes lie at y 300, between user and password, where Tab would stop if it did not pass
    // over boxes that cannot be seen or touched.
    hidden->setVisible(false);
    untouchable->setTouchEnabled(false);
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();

    address->setFocus(true);
    type("myproxy.lan");
    log->entries.clear();
    ime->dispatchFocusNext(false);
    EXPECT_EQ(RZ4TextBox::hasFocus, port);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"address:8", "address:32", "port:4", "port:16"}));
    EXPECT_EQ(address->getContentText(), std::string("myproxy.lan"));
    EXPECT_FALSE(address->isEdited()) << "the edit was handed over with 8";

    // Starting from port, the steps go forwards to the last box and on from there to the first,
    // address. Going backwards from address leads to password, so the order is a ring in both
    // directions.
    const struct {
        bool backwards;
        RZ4TextBox* then;
    } steps[] = {{false, user}, {false, password}, {false, address}, {true, password}, {true, user}};
    for (const auto& s : steps) {
        ime->dispatchFocusNext(s.backwards);
        EXPECT_EQ(RZ4TextBox::hasFocus, s.then);
    }

    // A box held for a dialog keeps the focus; a box alone on the stage has nowhere to go.
    user->setHoldsFocus(true);
    ime->dispatchFocusNext(false);
    EXPECT_EQ(RZ4TextBox::hasFocus, user);
    user->setHoldsFocus(false);
    // With the two unusable boxes already out, user is now the only candidate, and Tab leaves the
    // focus there.
    for (RZ4TextBox* other : {address, port, password}) other->setVisible(false);
    ime->dispatchFocusNext(false);
    EXPECT_EQ(RZ4TextBox::hasFocus, user);
    user->setFocus(false);
}

// A note keeps off the boxes beside its box: below it where that is free, else above, else to its
// right (the proxy's User box between the Port and Password boxes).
TEST_F(RZ4TextBoxTest, TheNoteKeepsOffTheBoxesBesideItsBox) {
    // Takes a node's lower left corner to the window and adds its size unscaled, which is right
    // only for nodes at scale 1, as here.
    const auto worldRect = [](CCNode* node) {
        const CCPoint low = node->convertToWorldSpace(CCPointZero);
        const CCSize size = node->getContentSize();
        return CCRect(low.x, low.y, size.width, size.height);
    };
    enum class Side { Below, Above, Right };
    struct Case {
        const char* name;
        // The box under test covers y 385 to 415. A neighbour at 365 covers 350 to 380 and one at
        // 435 covers 420 to 450, so only five points are free on that side, too few for a note.
        std::vector<float> neighbours;  // the y of boxes beside it, 200 x 30 as it is
        Side side;
    };
    const Case cases[] = {
        {"nothing beside it", {}, Side::Below},
        {"a box just below", {365.f}, Side::Above},
        {"boxes just below and above", {365.f, 435.f}, Side::Right},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RZ4TextBox* box = addBox(c.name, textboxtest::kBoxX, 400.f);
        std::vector<RZ4TextBox*> beside;
        for (float y : c.neighbours) beside.push_back(addBox("beside", textboxtest::kBoxX, y));
        box->setFocus(true);
        // A paste of 5000 characters on one line is over the limit. It is refused whatever the
        // mode, which makes it a simple way to bring up a note.
        box->pasteText(std::string(5000, 'u'));
        ASSERT_EQ(box->refusalText(), RZ4TextBox::kPasteTooLong);
        const CCRect drawn = worldRect(box->getRefusalNote());
        const CCRect frame = worldRect(box);
        for (RZ4TextBox* other : beside) EXPECT_FALSE(drawn.intersectsRect(worldRect(other)));
        switch (c.side) {
            case Side::Below:
                EXPECT_LE(drawn.getMaxY(), frame.getMinY());
                break;
            case Side::Above:
                EXPECT_GE(drawn.getMinY(), frame.getMaxY());
                break;
            case Side::Right:
                EXPECT_GE(drawn.getMinX(), frame.getMaxX());
                break;
        }
        box->setFocus(false);
        // The boxes are taken off again, since they would otherwise stand in the way of the next
        // row's note.
        for (RZ4TextBox* other : beside) scene->removeChild(other, true);
        scene->removeChild(box, true);
    }
}

TEST_F(RZ4TextBoxTest, ANoteItsOwnerSaysElsewhereIsNotPlacedUntilShownAgain) {
    RZ4TextBox* box = addBox("held", textboxtest::kBoxX, 400.f);
    RZ4TextBox* below = addBox("below", textboxtest::kBoxX, 365.f);
    box->setNoteShown(false);
    box->setFocus(true);
    box->pasteText(std::string(5000, 'u'));
    // The reason is still there to read although no note appears, so an owner can show it in a
    // place of its own.
    ASSERT_EQ(box->refusalText(), RZ4TextBox::kPasteTooLong);
    CCSprite* note = box->getRefusalNote();
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    // Never laid out: the search for a clear place, which walks the whole stage, did not run.
    EXPECT_EQ(note->getContentSize().width, 0.f);

    // Showing the note again places it now, without a new refusal, and the search has to respect
    // the box at 365 just as it would have done then.
    box->setNoteShown(true);
    ASSERT_TRUE(note->isVisible()) << "the reason still stands";
    const CCPoint low = note->convertToWorldSpace(CCPointZero);
    const CCRect drawn(low.x, low.y, note->getContentSize().width, note->getContentSize().height);
    const CCPoint belowLow = below->convertToWorldSpace(CCPointZero);
    // Makes sure that the note has been laid out, since a note without size could pass the check
    // for overlap without having been placed at all.
    EXPECT_GT(drawn.size.width, 0.f);
    EXPECT_FALSE(drawn.intersectsRect(
        CCRect(belowLow.x, belowLow.y, below->getContentSize().width, below->getContentSize().height)));
    box->setFocus(false);
}

}  // namespace
