// The text-entry dialog through touches at view points and typed text: its two forms, its
// modality, the owner's action, content checks and the forwarding of touches to its controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/LabelLines.h"

namespace {

using shelltest::Catcher;
// The three tags differ so that a recorded call shows which control sent it. A press of OK reads
// "11:32", one of Cancel "12:32", and a Return in the text box "13:2".
constexpr int kOk = 11;
constexpr int kCancel = 12;
constexpr int kEdit = 13;

/// The owning screen: records every call of its action as "<sender tag>:<event>".
class Owner : public fw::CCNode {
public:
    // Two-phase creation in the cocos2d-x manner. The autorelease gives up the reference from new,
    // so the node lives on only if something retains it; SetUp adds it to the scene for that.
    static Owner* create() {
        Owner* owner = new Owner();
        owner->init();
        owner->autorelease();
        return owner;
    }
    // The sender is cast without a check, so the action may be wired only to senders that are
    // CCNodes. The tag is read at the time of the call, and the event number is kept raw, so both
    // the button events and the text box's own event fit one record.
    void onDialog(fw::CCObject* sender, unsigned int event) {
        calls.push_back(std::to_string(static_cast<fw::CCNode*>(sender)->getTag()) + ":" +
                        std::to_string(event));
    }
    // Returns the calls since the last take and forgets them. Each check therefore covers just the
    // steps since the one before it, and comparing with an empty vector proves that nothing was
    // called in between.
    std::vector<std::string> take() {
        std::vector<std::string> c = calls;
        calls.clear();
        return c;
    }
    std::vector<std::string> calls;
};

// Fixture that keeps one recording owner in the scene. Tests build dialogs through makeDialog,
// drive them with touches, typed text or keys, and then read what reached the owner through
// take().
class RZ4DialogTest : public shelltest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Fonts and images are set up here, before a test body can create a dialog. The font of
        // the reason line is not among them, so tests that show a reason or a refusal ask for
        // Fonts/HelMid18pt.fnt themselves.
        font("Fonts/HelMid24pt.fnt");
        font("Fonts/HelNeueLight30.fnt");
        image("Common/Button.png", 24, 24);
        image("Common/ButtonOn.png", 24, 24);
        owner = Owner::create();
        scene->addChild(owner);
    }
    void TearDown() override {
        // The focused text box is static state that outlives a test. It is detached from the
        // keyboard before the base class tears the scene down, so that the next test does not
        // start with a focus left over from this one.
        fw::CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(RZ4TextBox::hasFocus);
        OverlayTest::TearDown();
    }

    // Builds a dialog centred at (512, 384) and hangs it on the owner, still hidden; a test calls
    // show() itself. Passing RZ4Dialog::kNoTextBox as the tag gives the form without a text box.
    RZ4Dialog* makeDialog(int editBoxTag,
                          RZ4TextBox::RZ4TextBoxInputMode mode = RZ4TextBox::kRZ4TextBoxInputModeAny) {
        RZ4Dialog* dialog =
            RZ4Dialog::create(*owner, fw::CCPoint(512.f, 384.f), cccontrol_selector(Owner::onDialog), kOk,
                              kCancel, editBoxTag, "Enter the unit's address", "0.0.0.0", mode, 2147483646);
        // EXPECT, not ASSERT: an ASSERT needs a function that returns void. A failed creation is
        // recorded here and null goes back to the caller.
        EXPECT_NE(dialog, nullptr);
        if (dialog) owner->addChild(dialog);
        return dialog;
    }
    /// The centre of a node, in view points.
    static fw::CCPoint viewCentre(fw::CCNode* node) {
        // The centre is taken in the node's own space and then converted to world space, so the
        // result holds however deeply the node is nested. World y runs upward and view y downward
        // over a height of 768: a point at world y 20 is at view y 748.
        const fw::CCSize size = node->getContentSize();
        const fw::CCPoint world = node->convertToWorldSpace(fw::CCPoint(size.width / 2, size.height / 2));
        return fw::CCPoint(world.x, 768.f - world.y);
    }
    void tapOn(fw::CCNode* node) {
        const fw::CCPoint p = viewCentre(node);
        tap(p.x, p.y);
    }
    // Sends the text as one insert, the way an input method does, to whichever text box has the
    // focus. The length counts bytes, so a two-byte UTF-8 character arrives whole.
    void type(const std::string& text) {
        fw::CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), int(text.size()));
    }

    Owner* owner = nullptr;
};

// Checks the layout of a fresh dialog in both forms. The expected numbers derive from the panel
// size, so the loop body serves the two widths and heights alike.
TEST_F(RZ4DialogTest, BothFormsLayOutTheirPanelTitleButtonsAndTextBox) {
    struct Case {
        int editBoxTag;
        float width, height;
    };
    for (const Case c : {Case{kEdit, 450.f, 225.f}, Case{RZ4Dialog::kNoTextBox, 400.f, 175.f}}) {
        RZ4Dialog* d = makeDialog(c.editBoxTag);
        ASSERT_NE(d, nullptr);
        // Before the first show() the dimming is fully transparent and the panel invisible,
        // although the dialog node already spans the whole 1024 by 768 window.
        EXPECT_EQ(d->getOpacity(), 0) << c.width;
        EXPECT_FLOAT_EQ(d->getContentSize().width, 1024.f);
        EXPECT_FLOAT_EQ(d->getContentSize().height, 768.f);
        EXPECT_FALSE(d->getPanel()->isVisible());
        const fw::CCRect panel = d->getPanel()->boundingBox();
        EXPECT_FLOAT_EQ(panel.getMidX(), 512.f);
        EXPECT_FLOAT_EQ(panel.getMidY(), 384.f);
        EXPECT_FLOAT_EQ(panel.size.width, c.width);
        EXPECT_FLOAT_EQ(panel.size.height, c.height);
        EXPECT_EQ(d->getPanel()->getTag(), RZ4Dialog::kPanelTag);

        const fw::CCRect shadow = d->getShadow()->boundingBox();
        EXPECT_FLOAT_EQ(shadow.origin.x, -4.f);
        EXPECT_FLOAT_EQ(shadow.origin.y, -4.f);
        EXPECT_FLOAT_EQ(shadow.size.height, c.height);
        EXPECT_EQ(d->getShadow()->getOpacity(), 30);

        // The title is centred and its top edge is 33 below the panel's top: y 192 in the 225 high
        // panel and y 142 in the 175 high one.
        EXPECT_FLOAT_EQ(d->getTitleLabel()->getPosition().x, c.width / 2);
        EXPECT_FLOAT_EQ(d->getTitleLabel()->boundingBox().getMaxY(), c.height - 33.f);

        const fw::CCRect ok = d->getOkButton()->boundingBox();
        const fw::CCRect cancel = d->getCancelButton()->boundingBox();
        // The buttons stand 12.5 to either side of the panel's middle, 25 apart. At width 450 OK
        // ends at x 212.5 and Cancel starts at 237.5; at width 400 the two values are 187.5 and
        // 212.5.
        EXPECT_FLOAT_EQ(ok.getMaxX(), c.width / 2 - 12.5f);
        EXPECT_FLOAT_EQ(cancel.getMinX(), c.width / 2 + 12.5f);
        EXPECT_FLOAT_EQ(ok.getMinY(), 33.f);
        EXPECT_FLOAT_EQ(cancel.getMinY(), 33.f);
        EXPECT_FLOAT_EQ(ok.size.width, 130.f);
        EXPECT_EQ(d->getOkButton()->getTag(), kOk);
        EXPECT_EQ(d->getCancelButton()->getTag(), kCancel);

        // Content given to the form without a text box has nowhere to go. show() has to accept it
        // all the same, and getString() answers with an empty string.
        if (c.editBoxTag == RZ4Dialog::kNoTextBox) {
            EXPECT_EQ(d->getTextBox(), nullptr);
            const std::string content = "10.0.0.1";
            d->show(true, &content, nullptr);
            EXPECT_EQ(d->getString(), "");
        } else {
            RZ4TextBox* box = d->getTextBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->getTag(), kEdit);
            EXPECT_FLOAT_EQ(box->getContentSize().width, 285.f);
            EXPECT_FLOAT_EQ(box->getContentSize().height, 32.f);
            EXPECT_FLOAT_EQ(box->getPosition().x, 225.f);
            EXPECT_FLOAT_EQ(box->getPosition().y, 122.f);
        }
        // Removed inside the loop so that the second form is not laid out with the first still
        // under the same owner.
        owner->removeChild(d, true);
    }
}

// The Catcher counts the touches that reach the rest of the scene. The count must go from 1 to 2
// across the whole test, with the three taps on the open dialog leaving it alone.
TEST_F(RZ4DialogTest, WhileShownNoTouchReachesAnythingElseAndAfterHidingTouchesDoAgain) {
    Catcher* other = Catcher::create();
    scene->addChild(other);
    RZ4Dialog* dialog = makeDialog(kEdit);
    tap(20, 20);
    EXPECT_EQ(other->touches, 1);

    dialog->show(true);
    EXPECT_TRUE(dialog->isShown());
    // The points are a screen corner outside the panel, the panel's centre, which lies on the text
    // box, and a point near the opposite corner. Both the dimmed area and the panel have to
    // swallow touches.
    for (const auto& p : {fw::CCPoint(20, 20), fw::CCPoint(512, 384), fw::CCPoint(1000, 700)}) tap(p.x, p.y);
    EXPECT_EQ(other->touches, 1);

    dialog->show(false);
    tap(20, 20);
    EXPECT_EQ(other->touches, 2);
    // Showing, hiding and tapping beside the buttons are not answers, so the owner hears nothing
    // of them.
    EXPECT_EQ(owner->take(), std::vector<std::string>{});
}

// Covers what show() does at once and what takes time: the linked message, the panel and the focus
// change immediately, while the dimming needs about a second.
TEST_F(RZ4DialogTest, ShowingFadesTheDimmingInAndEndsTheLinkedErrorBox) {
    RZ4MessageBox* errors = RZ4MessageBox::create("");
    ASSERT_NE(errors, nullptr);
    scene->addChild(errors);
    // A message of the staying kind would not run out during the test, so its end below can only
    // come from show().
    errors->displayMessage("Connection Failed", RZ4MessageBox::kStays);
    RZ4Dialog* dialog = makeDialog(kEdit);
    dialog->attachErrorDialog(errors);

    dialog->show(true);
    EXPECT_FALSE(errors->isActive());
    EXPECT_FALSE(errors->isVisible());
    EXPECT_TRUE(dialog->getPanel()->isVisible());
    EXPECT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox());
    // 1.1 seconds of run time are enough for the fade to reach its end value. A fade made longer
    // than that would fail here and in the other opacity checks.
    run(1.1f);
    EXPECT_EQ(dialog->getOpacity(), RZ4Dialog::kShownOpacity);

    dialog->show(false);
    // Hiding takes the panel away and disables OK before any time has passed, so no button can be
    // pressed while the dimming is still fading out.
    EXPECT_FALSE(dialog->getPanel()->isVisible());
    EXPECT_FALSE(dialog->getOkButton()->isEnabled());
    run(1.1f);
    EXPECT_EQ(dialog->getOpacity(), 0);
}

// The text box reports Return to the same action as the buttons, but with its own tag and event 2,
// hence "13:2".
TEST_F(RZ4DialogTest, ReturnInTheTextBoxCallsTheActionWithTheEditBoxTagOnlyWhileShown) {
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeIPv4);
    dialog->show(true);
    type("127.0.0.5");
    EXPECT_EQ(dialog->getString(), "127.0.0.5");
    EXPECT_TRUE(dialog->isComplete());
    type("\r");
    EXPECT_EQ(owner->take(), std::vector<std::string>{std::to_string(kEdit) + ":2"});

    // An incomplete address keeps the focus on Return; hiding the dialog takes it away, so a later
    // Return reaches nobody.
    dialog->show(true);
    type("10.0");
    type("\r");
    // The incomplete "10.0" is reported just like the complete address before it. The dialog does
    // not judge the entry for the owner; isComplete() is there to ask.
    EXPECT_EQ(owner->take(), std::vector<std::string>{std::to_string(kEdit) + ":2"});
    EXPECT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox());
    dialog->show(false);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    type("\r");
    EXPECT_EQ(owner->take(), std::vector<std::string>{});
}

// Keys come through the keypad dispatcher here, not as typed text. Escape must look to the owner
// like a press of Cancel, "12:32", and Return like a press of OK, "11:32", in both forms of the
// dialog.
TEST_F(RZ4DialogTest, EscapePressesCancelAndReturnPressesOkOnlyWhileShown) {
    fw::CCKeypadDispatcher* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
    const std::string ok =
        std::to_string(kOk) + ":" + std::to_string(fw::extension::CCControlEventTouchUpInside);
    const std::string cancel =
        std::to_string(kCancel) + ":" + std::to_string(fw::extension::CCControlEventTouchUpInside);
    // The cast makes both entries plain ints, since a braced list in a range-for needs a single
    // element type.
    for (int editBoxTag : {kEdit, int(RZ4Dialog::kNoTextBox)}) {
        RZ4Dialog* dialog = makeDialog(editBoxTag);
        // A hidden dialog is still in the scene, so it has to ignore keys by its own state and not
        // by being absent.
        keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
        EXPECT_EQ(owner->take(), std::vector<std::string>{}) << "hidden: " << editBoxTag;

        dialog->show(true);
        keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        EXPECT_EQ(owner->take(), std::vector<std::string>{cancel}) << editBoxTag;
        keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
        EXPECT_EQ(owner->take(), std::vector<std::string>{ok}) << editBoxTag;
        // The screens' own back key is not the dialog's business.
        keys->dispatchKeypadMSG(fw::kTypeBackClicked);
        EXPECT_EQ(owner->take(), std::vector<std::string>{}) << editBoxTag;
        // The action only records and does not close the dialog, so it stays open between the keys
        // and is hidden and removed here before the next form is tried.
        dialog->show(false);
        owner->removeChild(dialog, true);
    }
}

// A failure said over the dialog (its error box's) takes the first Escape or Return, whichever of
// the two hears it first; the next one is the dialog's.
TEST_F(RZ4DialogTest, AKeyThatClosesAMessageOverTheDialogIsNotTheDialogs) {
    fw::CCKeypadDispatcher* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
    const std::string cancel =
        std::to_string(kCancel) + ":" + std::to_string(fw::extension::CCControlEventTouchUpInside);
    const std::string ok =
        std::to_string(kOk) + ":" + std::to_string(fw::extension::CCControlEventTouchUpInside);
    // The order in which the two nodes are added to the owner decides which hears a key first, so
    // the box is added either before or after the dialog. The outcome must be the same both ways.
    for (bool boxFirst : {true, false}) {
        SCOPED_TRACE(boxFirst ? "the box hears keys first" : "the dialog hears keys first");
        image("Common/ButtonTransparent.png", 24, 24);
        RZ4MessageBox* box = nullptr;
        if (boxFirst) owner->addChild(box = RZ4MessageBox::create(""));
        RZ4Dialog* dialog = makeDialog(RZ4Dialog::kNoTextBox);
        if (!boxFirst) owner->addChild(box = RZ4MessageBox::create(""));
        ASSERT_NE(box, nullptr);
        dialog->attachErrorDialog(box);
        dialog->show(true);
        for (auto key : {fw::kTypeEscapeClicked, fw::kTypeReturnClicked}) {
            // The message has to come after show(true), because showing the dialog ends a message
            // on its attached box. It is put up anew for each key, since the previous round
            // dismissed it.
            box->displayMessage("Password Failed", RZ4MessageBox::kUntilDismissed);
            keys->dispatchKeypadMSG(key);
            EXPECT_FALSE(box->awaitsDismissal());
            EXPECT_EQ(owner->take(), std::vector<std::string>{}) << "the message's key";
            // The same key again, now with no message in the way, must reach the dialog. This also
            // shows that the first press was swallowed once and did not leave the dialog deaf.
            keys->dispatchKeypadMSG(key);
            EXPECT_EQ(owner->take(), std::vector<std::string>{key == fw::kTypeEscapeClicked ? cancel : ok});
        }
        dialog->show(false);
        owner->removeChild(dialog, true);
        owner->removeChild(box, true);
    }
}

// The dimming is the dialog's own opacity, and the panel and its title are nodes beneath the
// dialog, so an opacity passed down to them would make them see-through as well.
TEST_F(RZ4DialogTest, ThePanelStaysOpaqueWhileTheDimmingFadesIn) {
    RZ4Dialog* dialog = makeDialog(kEdit);
    dialog->show(true);
    run(1.1f);
    EXPECT_EQ(dialog->getOpacity(), RZ4Dialog::kShownOpacity);
    // The displayed opacity includes whatever the parents pass on. A value of 255 while the dialog
    // itself stands at kShownOpacity proves that the dimming stops at the dialog.
    EXPECT_EQ(dialog->getPanel()->getDisplayedOpacity(), 255);
    EXPECT_EQ(dialog->getTitleLabel()->getDisplayedOpacity(), 255);
}

TEST_F(RZ4DialogTest, ATitleThatWrapsMakesThePanelTallerSoItKeepsClearOfTheTextBoxOrTheButtons) {
    // The test font advances 10 points a character: 380 points of title room take 38 characters
    // with a text box, 330 points 33 without. A message alone keeps 28 points of air above the
    // buttons that answer it; a title over a text box 10 above the box.
    struct Case {
        int form;
        const char* title;
        int lines;
        float height;  // of the panel; 0: taller than it starts
    };
    // With a text box at y 122 and 32 high, the box's top is at 138 and the title starts at 192.
    // Two lines of 20 leave a gap of 14, so the panel stays at 225. Three lines need 138 + 10 + 60
    // + 33 = 241, so it has to grow.
    const Case cases[] = {
        {kEdit, "Enter the unit's address", 1, 225.f},
        {kEdit, "Enter the address of the unit you want to reach by hand", 2, 225.f},
        {kEdit, "Enter the address of the unit you want to reach by hand over a network that does not answer",
         3, 0.f},
        {RZ4Dialog::kNoTextBox, "Unlock the crossover?", 1, 175.f},
        {RZ4Dialog::kNoTextBox, "Changing the crossover can damage loudspeakers. Unlock it anyway?", 2,
         175.f},
        {RZ4Dialog::kNoTextBox,
         "Changing the crossover can damage loudspeakers that are connected to the outputs. Unlock it "
         "anyway?",
         3, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RZ4Dialog* dialog = makeDialog(c.form);
        const std::string title = c.title;
        dialog->show(true, nullptr, &title);
        fw::CCLabelBMFont* label = dialog->getTitleLabel();
        EXPECT_FLOAT_EQ(label->getContentSize().height, 20.f * float(c.lines));
        const fw::CCRect panel = dialog->getPanel()->boundingBox();
        const float titleBottom = label->boundingBox().getMinY();
        // The text box's position is its centre, so half its height is added to get the top edge.
        // Without a text box, the top of the OK button is what the title must keep clear of.
        const float below = dialog->getTextBox() ? dialog->getTextBox()->getPositionY() +
                                                       dialog->getTextBox()->getContentSize().height / 2
                                                 : dialog->getOkButton()->boundingBox().getMaxY();
        const float gap = dialog->getTextBox() ? 10.f : 28.f;
        EXPECT_GE(titleBottom - below, gap);
        EXPECT_FLOAT_EQ(label->boundingBox().getMaxY(), panel.size.height - 33.f);
        // A panel that kept its starting height may have air to spare, so only the minimum gap is
        // required of it. One that grew must have exactly the gap, which catches a panel that
        // grows too much.
        if (c.height > 0.f) {
            EXPECT_FLOAT_EQ(panel.size.height, c.height);
        } else {
            EXPECT_FLOAT_EQ(titleBottom - below, gap) << "just tall enough";
        }
        EXPECT_FLOAT_EQ(panel.getMidY(), 384.f) << "the panel grows about its centre";
        dialog->removeFromParentAndCleanup(true);
    }
}

// Every show() starts the box afresh: content that fits the input mode is filled in, and content
// that does not, or none at all, leaves it empty.
TEST_F(RZ4DialogTest, ContentTheInputModeRefusesLeavesTheBoxEmpty) {
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeIPv4);
    struct Case {
        const char* content;  // null: none given
        const char* shown;
    };
    // A valid address comes before the refused name and again before the null, so that an empty
    // result proves the earlier content was cleared and not merely that nothing had been there.
    const Case cases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"unit.local", ""},
        {"192.168.1.20", "192.168.1.20"},
        {nullptr, ""},
        {"300.1.1.1", ""},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so null becomes "" here, while
        // show() below still receives a null pointer to say that no content was given.
        const std::string content = c.content ? c.content : "";
        dialog->show(true, c.content ? &content : nullptr, nullptr);
        EXPECT_EQ(dialog->getContentText(), c.shown) << (c.content ? c.content : "(null)");
    }
    const std::string title = "Enter the password";
    dialog->show(true, nullptr, &title);
    EXPECT_EQ(std::string(dialog->getTitleLabel()->getString()), title);
    // Unlike null content, which empties the box, a null title leaves the last title in place.
    dialog->show(true, nullptr, nullptr);
    EXPECT_EQ(std::string(dialog->getTitleLabel()->getString()), title);
}

// A name's first letter stands clear of the box's edge and its focus frame, as on the screens'
// boxes, and so does the placeholder.
TEST_F(RZ4DialogTest, TheTextStandsAsFarInFromTheTextBoxsEdgeAsOnTheScreens) {
    RZ4Dialog* dialog = makeDialog(kEdit);
    RZ4TextBox* box = dialog->getTextBox();
    ASSERT_NE(box, nullptr);
    for (const std::string content : {"Jazz Trio", ""}) {
        SCOPED_TRACE(content);
        // The empty content leaves the placeholder standing, so the second round measures that
        // text instead of an entry.
        dialog->show(true, &content, nullptr);
        run(0.2f);
        // Both left edges are compared in world space, which makes the difference independent of
        // where the panel stands. The 0.01 below allows for float rounding.
        const float boxLeft = box->convertToWorldSpace(fw::CCPointZero).x;
        EXPECT_GE(box->getLabel()->convertToWorldSpace(fw::CCPointZero).x - boxLeft, 6.f - 0.01f);
    }
}

// Sets the height directly, first above and then below the 175 the form starts with. The title's
// top follows to y 267 and then to y 127, while the width stays at 400.
TEST_F(RZ4DialogTest, ANewHeightKeepsTheTitle33PointsBelowThePanelTop) {
    RZ4Dialog* dialog = makeDialog(RZ4Dialog::kNoTextBox);
    for (float height : {300.f, 160.f}) {  // 160 still holds a line of title above the buttons
        dialog->setDialogHeight(height);
        EXPECT_FLOAT_EQ(dialog->getPanel()->getContentSize().width, 400.f);
        EXPECT_FLOAT_EQ(dialog->getPanel()->getContentSize().height, height);
        EXPECT_FLOAT_EQ(dialog->getShadow()->getContentSize().height, height);
        EXPECT_FLOAT_EQ(dialog->getTitleLabel()->boundingBox().getMaxY(), height - 33.f);
        EXPECT_FLOAT_EQ(dialog->getTitleLabel()->getPosition().x, 200.f);
    }
}

TEST_F(RZ4DialogTest, OnlyTheControlThatClaimedATouchSeesItsMovesAndEnd) {
    RZ4Dialog* dialog = makeDialog(kEdit);
    dialog->show(true);
    // The centres are worked out once and used throughout. That holds because hiding and showing
    // again without a new title does not move the buttons.
    const fw::CCPoint ok = viewCentre(dialog->getOkButton());
    const fw::CCPoint cancel = viewCentre(dialog->getCancelButton());
    // From the panel's centre at (512, 384) this gives (312, 294) in the view: 25 in from the left
    // edge and 22.5 below the top, above the title, so no control is under it.
    const fw::CCPoint panelCorner = viewCentre(dialog->getPanel()) + fw::CCPoint(-200.f, -90.f);

    // A press on OK cut short by the dialog hiding (the screen hid it meanwhile) leaves OK pushed.
    down(ok.x, ok.y);
    dialog->show(false);
    up(ok.x, ok.y);
    dialog->show(true);
    EXPECT_EQ(owner->take(), std::vector<std::string>{});

    // A touch that starts on the bare panel, or on Cancel, and ends on OK does not press OK.
    down(panelCorner.x, panelCorner.y);
    move(ok.x, ok.y);
    up(ok.x, ok.y);
    EXPECT_EQ(owner->take(), std::vector<std::string>{});
    down(cancel.x, cancel.y);
    move(ok.x, ok.y);
    up(ok.x, ok.y);
    EXPECT_EQ(owner->take(), std::vector<std::string>{});

    // Pressed and released on a button: its action, with its tag and touch-up-inside.
    tapOn(dialog->getOkButton());
    tapOn(dialog->getCancelButton());
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(owner->take(),
              (std::vector<std::string>{std::to_string(kOk) + ":32", std::to_string(kCancel) + ":32"}));
}

TEST_F(RZ4DialogTest, WhileShownTheTextBoxKeepsTheKeyboardWhateverIsTouchedOrEntered) {
    RZ4Dialog* dialog = makeDialog(kEdit);
    dialog->show(true);
    ASSERT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox());
    // The panel's edge, the dimmed screen around it, the Cancel button (its action leaves the
    // dialog open here), an enter on the empty field: typing still reaches the field.
    const fw::CCRect panel = dialog->getPanel()->boundingBox();
    // Three points inside the panel's lower left corner. The box is in world coordinates with y
    // upward, so y is turned round for tap(): world 274.5 becomes view 493.5.
    tap(panel.getMinX() + 3.f, 768.f - (panel.getMinY() + 3.f));
    tap(20.f, 20.f);
    tapOn(dialog->getCancelButton());
    type("\r");
    EXPECT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox());
    type("pw");
    EXPECT_EQ(dialog->getString(), "pw");
    // The two calls stand in the order they were made: Cancel first, then the Return on the empty
    // field, which is reported although there is no text.
    EXPECT_EQ(owner->take(),
              (std::vector<std::string>{std::to_string(kCancel) + ":32", std::to_string(kEdit) + ":2"}));
    // A focus lost some other way comes back with the next touch.
    dialog->getTextBox()->setFocus(false);
    tap(20.f, 20.f);
    EXPECT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox());

    dialog->show(false);
    EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);
    EXPECT_FALSE(dialog->getTextBox()->holdsFocus()) << "a hidden dialog's box lets go like any other";
}

// Follows a reason from being shown to being cleared. The panel's height after the first show() is
// the baseline it must return to.
TEST_F(RZ4DialogTest, AReasonShowsInThePanelAboveTheTextBoxUntilTheNextShow) {
    font("Fonts/HelMid18pt.fnt");
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeIPv4);
    dialog->show(true);
    const float height = dialog->getPanel()->getContentSize().height;
    type("999.1.2.3");
    dialog->showReason("Not a valid IPv4 address");
    EXPECT_EQ(dialog->getReason(), "Not a valid IPv4 address");
    EXPECT_EQ(dialog->getString(), "999.1.2.3") << "the text stays for correction";
    // In the panel, between the text box and the title, none of them overlapping.
    fw::CCNode* reason = nullptr;
    // The reason's label is looked up among the panel's children by its text. Title and invisible
    // labels are left out, so finding it also proves that it is visible.
    for (unsigned int i = 0; i < dialog->getPanel()->getChildrenCount(); ++i) {
        auto* child = dynamic_cast<fw::CCLabelBMFont*>(dialog->getPanel()->getChildren()->objectAtIndex(i));
        if (child && child != dialog->getTitleLabel() && child->isVisible() &&
            std::string(child->getString()) == "Not a valid IPv4 address")
            reason = child;
    }
    ASSERT_NE(reason, nullptr);
    const fw::CCRect box = dialog->getTextBox()->boundingBox();
    const fw::CCRect line = reason->boundingBox();
    const fw::CCRect title = dialog->getTitleLabel()->boundingBox();
    // The three rectangles can be compared directly because they are all in the panel's
    // coordinates. From bottom to top the order is text box, reason, title.
    EXPECT_GE(line.getMinY(), box.getMaxY());
    EXPECT_LE(line.getMaxY(), title.getMinY());
    EXPECT_LE(title.getMaxY(), dialog->getPanel()->getContentSize().height);
    EXPECT_GT(dialog->getPanel()->getContentSize().height, height) << "the panel grew to hold it";

    dialog->show(true);
    EXPECT_EQ(dialog->getReason(), "");
    // The label is still reached through the pointer found earlier, so this relies on show()
    // hiding the label and not removing it from the panel.
    EXPECT_FALSE(reason->isVisible());
    EXPECT_FLOAT_EQ(dialog->getPanel()->getContentSize().height, height);
}

TEST_F(RZ4DialogTest, AReasonGoesOnceTheTextIsEditedAndALongNameInItStaysInsideThePanel) {
    font("Fonts/HelMid18pt.fnt");
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeFileName);
    dialog->show(true);
    type("Club Night");
    // One word far wider than the panel: it breaks where it must instead of running out.
    const std::string reason = "File \"" + std::string(80, 'W') + "\" already exists";
    dialog->showReason(reason);
    ASSERT_EQ(dialog->getReason(), reason);
    // The title is checked along with the reason, as both are visible labels in the panel.
    for (unsigned int i = 0; i < dialog->getPanel()->getChildrenCount(); ++i) {
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(dialog->getPanel()->getChildren()->objectAtIndex(i));
        if (!label || !label->isVisible()) continue;
        EXPECT_GE(label->boundingBox().getMinX(), 0.f) << label->getString();
        EXPECT_LE(label->boundingBox().getMaxX(), dialog->getPanel()->getContentSize().width)
            << label->getString();
    }

    // A reason speaks of the text the box holds: a text the owner puts in, a typed character and a
    // deleted one each end it.
    dialog->setContentText("Club Night Fri");
    EXPECT_EQ(dialog->getReason(), "");
    // Each edit clears the reason, so it is shown again before the next kind of edit. The "!" and
    // the deletion cancel out, which is why the text ends as "Club Night Fri".
    dialog->showReason(reason);
    type("!");
    EXPECT_EQ(dialog->getReason(), "");
    dialog->showReason(reason);
    fw::CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(dialog->getReason(), "");
    EXPECT_EQ(dialog->getString(), "Club Night Fri");
    EXPECT_TRUE(dialog->isShown());
}

// The bytes C3 B8 are one character that a name may not hold. The box drops it, and the dialog
// says so in its reason line until the gap is edited away or the entry is taken.
TEST_F(RZ4DialogTest, WhatTheTextBoxRefusesIsSaidInThePanelUntilTheEntryIsTaken) {
    font("Fonts/HelMid18pt.fnt");
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeFileName);
    dialog->show(true);
    const fw::CCRect before = dialog->getPanel()->boundingBox();
    type("Club");
    type("\xC3\xB8");
    const std::string said = "\"\xC3\xB8\" cannot be in a name. " + std::string(RZ4TextBox::kNameCharacters);
    EXPECT_EQ(dialog->getReason(), said);
    // The box may never have created its own note, so null counts as not shown.
    fw::CCNode* note = dialog->getTextBox()->getRefusalNote();
    EXPECT_TRUE(note == nullptr || !note->isVisible()) << "the box's own note would run out of the panel";
    // The panel grew upward to hold it, and only upward: beside it nothing changed.
    const fw::CCRect grown = dialog->getPanel()->boundingBox();
    EXPECT_GT(grown.size.height, before.size.height);
    // Equal left, right and bottom edges with a greater height mean that the growth went to the
    // top alone. A wrapping title differs: it makes the panel grow about its centre.
    EXPECT_FLOAT_EQ(grown.getMinX(), before.getMinX());
    EXPECT_FLOAT_EQ(grown.getMaxX(), before.getMaxX());
    EXPECT_FLOAT_EQ(grown.getMinY(), before.getMinY());

    fw::CCIMEDispatcher::sharedDispatcher()->dispatchMoveCaret(fw::CCIMECaretMove::Left, false);
    EXPECT_EQ(dialog->getReason(), said) << "a key that changes nothing keeps it";
    // The caret goes back to the end first, so that " Night" is appended and the deletions below
    // start from the last character.
    fw::CCIMEDispatcher::sharedDispatcher()->dispatchMoveCaret(fw::CCIMECaretMove::End, false);
    type(" Night");
    EXPECT_EQ(dialog->getReason(), said) << "the name is still not what was typed";
    // Six deletions take " Night" away and lead back to where the refused character was typed. The
    // seventh removes the "b" before that place, and this is what ends the reason.
    for (int i = 0; i < 7; ++i) fw::CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(dialog->getString(), "Clu");
    EXPECT_EQ(dialog->getReason(), "") << "what came before the refused character is gone";
    type("b Night\xC3\xB8");
    EXPECT_EQ(dialog->getReason(), said) << "said anew";
    // The first Return after a refusal is held back: the owner is not called, and the reason gains
    // a line naming the text a second Return would hand over.
    type("\r");
    EXPECT_EQ(owner->take(), std::vector<std::string>{}) << "not taken unsaid";
    EXPECT_EQ(dialog->getReason(), said + "\nReturn again takes \"Club Night\" as it shows");
    type("\r");
    EXPECT_EQ(owner->take(), std::vector<std::string>{std::to_string(kEdit) + ":2"});
    EXPECT_EQ(dialog->getReason(), "") << "the entry ended";
    EXPECT_EQ(dialog->getString(), "Club Night");
    dialog->show(false);
}

// A click on "OK" is a taker like Return: after a refusal, the first says what the next takes (which
// follows the keys after it), the second takes it; the one that said it may be either.
TEST_F(RZ4DialogTest, OkAndReturnTakeARefusedEntryAlikeTheFirstSayingWhatTheNextTakes) {
    font("Fonts/HelMid18pt.fnt");
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeFileName);
    const std::string said = "\"\xC3\xA9\" cannot be in a name. " + std::string(RZ4TextBox::kNameCharacters);
    const std::string ok =
        std::to_string(kOk) + ":" + std::to_string(fw::extension::CCControlEventTouchUpInside);
    const std::string enter = std::to_string(kEdit) + ":2";
    struct Case {
        const char* name;
        const char* first;  // "OK" or "Return"
        bool okTakes;       // the second is "OK", else Return
        std::string call;
    };
    // Return followed by Return is left out here because the test of the refusal reason already
    // goes through it.
    const Case cases[] = {
        {"OK twice", "OK", true, ok},
        {"OK, then Return", "OK", false, enter},
        {"Return, then OK", "Return", true, ok},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->show(true);
        type("Caf\xC3\xA9");
        ASSERT_EQ(dialog->getReason(), said);
        if (std::string(c.first) == "OK")
            tapOn(dialog->getOkButton());
        else
            type("\r");
        EXPECT_EQ(owner->take(), std::vector<std::string>{}) << "not taken unsaid";
        EXPECT_EQ(dialog->getReason(), said + "\n" + c.first + " again takes \"Caf\" as it shows");
        // Typing on after the warning must update the quoted name but not use up the warning: the
        // next OK or Return still takes the entry at once. The line keeps naming the control that
        // was used first.
        type("s");
        EXPECT_EQ(dialog->getReason(), said + "\n" + c.first + " again takes \"Cafs\" as it shows");
        if (c.okTakes)
            tapOn(dialog->getOkButton());
        else
            type("\r");
        EXPECT_EQ(owner->take(), std::vector<std::string>{c.call});
        EXPECT_EQ(dialog->getReason(), "");
        EXPECT_EQ(dialog->getString(), "Cafs");
        dialog->show(false);
    }
    // With nothing refused, one click takes the entry.
    dialog->show(true);
    type("Live");
    tapOn(dialog->getOkButton());
    EXPECT_EQ(owner->take(), std::vector<std::string>{ok});
    dialog->show(false);
}

TEST_F(RZ4DialogTest, AReasonLeavesTheTextBoxAndTheButtonsWhereTheyAreOnTheScreen) {
    font("Fonts/HelMid18pt.fnt");
    RZ4Dialog* dialog = makeDialog(kEdit, RZ4TextBox::kRZ4TextBoxInputModeFileName);
    dialog->show(true);
    // The node's corner is converted from its parent's space to world space. Positions inside the
    // panel would not do, because they stay the same even when the panel itself moves.
    auto onScreen = [](fw::CCNode* node) {
        return node->getParent()->convertToWorldSpace(node->boundingBox().origin);
    };
    std::vector<fw::CCNode*> still = {dialog->getTextBox(), dialog->getOkButton(), dialog->getCancelButton()};
    std::vector<fw::CCPoint> before;
    for (fw::CCNode* node : still) before.push_back(onScreen(node));
    const fw::CCRect panel = dialog->getPanel()->boundingBox();
    // One line, then a name long enough to wrap onto several.
    for (const std::string& reason :
         {std::string("A name cannot be empty"), "File \"" + std::string(80, 'W') + "\" already exists"}) {
        SCOPED_TRACE(reason);
        dialog->showReason(reason);
        ASSERT_EQ(dialog->getReason(), reason);
        // Compared for exact equality, so even a small shift caused by re-centring the grown panel
        // would fail. A button that moved while a reason appeared could slip from under the
        // finger.
        for (size_t i = 0; i < still.size(); ++i) EXPECT_EQ(onScreen(still[i]), before[i]) << i;
        EXPECT_FLOAT_EQ(dialog->getPanel()->boundingBox().getMinY(), panel.getMinY());
        EXPECT_GE(dialog->getTitleLabel()->boundingBox().getMinY(),
                  dialog->getTextBox()->boundingBox().getMaxY());
    }
    // An empty reason takes the line away, and the panel has to return to precisely its earlier
    // place and size, also after the second, taller reason.
    dialog->showReason("");
    EXPECT_EQ(dialog->getPanel()->boundingBox().origin, panel.origin);
    EXPECT_EQ(dialog->getPanel()->boundingBox().size, panel.size);
}

TEST_F(RZ4DialogTest, ALongReasonKeepsThePanelInsideTheWindowAndClearOfTheMenuBar) {
    font("Fonts/HelMid18pt.fnt");
    // Placed as the preset screen places its name dialog; the reason's lines hold 41 characters.
    RZ4Dialog* dialog = RZ4Dialog::create(
        *owner, fw::CCPoint(512.f, 500.f), cccontrol_selector(Owner::onDialog), kOk, kCancel, kEdit,
        "File exists, rename", "", RZ4TextBox::kRZ4TextBoxInputModeFileName, 2147483646);
    ASSERT_NE(dialog, nullptr);
    owner->addChild(dialog);
    dialog->show(true);
    const float menuBarBottom = 768.f - 70.f;
    struct Case {
        size_t name;  // characters of the name in the reason
        bool whole;   // the reason shows whole
    };
    // The text around the name adds 22 characters. At 41 a line, a name of 20 just needs a second
    // line, one of 400 at least 11 lines, and one of 5000 at least 123, more than the window can
    // hold.
    for (const Case c : {Case{20, true}, Case{180, true}, Case{400, true}, Case{5000, false}}) {
        SCOPED_TRACE(c.name);
        const std::string reason = "File \"" + std::string(c.name, 'W') + "\" already exists";
        dialog->showReason(reason);
        // Cutting the text concerns the label alone; getReason() keeps the full string even when
        // the panel shows a shortened one.
        EXPECT_EQ(dialog->getReason(), reason) << "the owner reads the reason as given";
        const fw::CCRect panel = dialog->getPanel()->boundingBox();
        EXPECT_LE(panel.getMaxY(), menuBarBottom - 10.f) << "under the menu bar";
        EXPECT_GE(panel.getMinY(), 10.f) << "past the window's bottom edge";
        fw::CCLabelBMFont* shown = nullptr;
        for (unsigned int i = 0; i < dialog->getPanel()->getChildrenCount(); ++i) {
            auto* label =
                dynamic_cast<fw::CCLabelBMFont*>(dialog->getPanel()->getChildren()->objectAtIndex(i));
            if (label && label != dialog->getTitleLabel() && label->isVisible()) shown = label;
        }
        ASSERT_NE(shown, nullptr);
        const std::string text = shown->getString();
        // The comparison works both ways: a reason that fits must not be cut, and the one that
        // does not fit must be, ending in three dots.
        EXPECT_EQ(text == reason, c.whole);
        if (!c.whole) EXPECT_EQ(text.substr(text.size() - 3), "...");
        // Inside the panel, between the text box and the title.
        const fw::CCRect lines = shown->boundingBox();
        EXPECT_GE(lines.getMinY(), dialog->getTextBox()->boundingBox().getMaxY());
        EXPECT_LE(lines.getMaxY(), dialog->getTitleLabel()->boundingBox().getMinY());
        EXPECT_LE(dialog->getTitleLabel()->boundingBox().getMaxY(), panel.size.height);
    }
}

TEST_F(RZ4DialogTest, NoLineOfAWrappedTitleIsAPunctuationMarkAlone) {
    // 330 points of title room hold 33 characters: the "?" alone would open the second line.
    const char* const titles[] = {"Would you like to install it now ?",
                                  "Is the unit at the address shown !?"};
    for (const char* text : titles) {
        SCOPED_TRACE(text);
        RZ4Dialog* dialog = makeDialog(RZ4Dialog::kNoTextBox);
        const std::string title = text;
        dialog->show(true, nullptr, &title);
        const std::vector<size_t> lines = testsupport::glyphsPerLine(*dialog->getTitleLabel());
        ASSERT_EQ(lines.size(), 2u);
        // The longest run of marks in these titles is two, so more than two glyphs on the last
        // line means that a word went down with them.
        EXPECT_GT(lines.back(), 2u) << "the marks went down without their word";
        dialog->removeFromParentAndCleanup(true);
    }
}

// The 60 letters of the name need 600 points where a line has 330, so the title cannot be wrapped
// at spaces alone and has to break within the word.
TEST_F(RZ4DialogTest, ATitleWithALongNameBreaksInsideThePanel) {
    RZ4Dialog* dialog = makeDialog(RZ4Dialog::kNoTextBox);
    const std::string title = "Confirm delete preset \"" + std::string(60, 'W') + "\"";
    dialog->show(true, nullptr, &title);
    fw::CCLabelBMFont* label = dialog->getTitleLabel();
    // The breaks belong to the layout; the label's string must come back without any added
    // characters.
    EXPECT_EQ(std::string(label->getString()), title);
    EXPECT_LE(label->getContentSize().width, 400.f - 70.f);
    EXPECT_GE(label->boundingBox().getMinY() - dialog->getOkButton()->boundingBox().getMaxY(), 10.f);
}

TEST_F(RZ4DialogTest, TextSettersReachTheTextBox) {
    RZ4Dialog* dialog = makeDialog(kEdit);
    EXPECT_EQ(dialog->getPlaceholderText(), "0.0.0.0");
    dialog->setPlacheHolderText("Main Hall");
    EXPECT_EQ(dialog->getPlaceholderText(), "Main Hall");
    // With nothing entered, getString() answers with the placeholder. An owner that needs to know
    // what was really typed has to ask getContentText().
    EXPECT_EQ(dialog->getString(), "Main Hall");
    dialog->clearPlaceHolderText();
    EXPECT_EQ(dialog->getString(), "");
    dialog->setContentText("secret");
    dialog->setSecureTextEntry(true);
    EXPECT_TRUE(dialog->getTextBox()->isSecureTextEntry());
    // Secure entry changes how the text is displayed, not what is stored, so the content still
    // reads back in plain form.
    EXPECT_EQ(dialog->getContentText(), "secret");
    dialog->clearContentText();
    EXPECT_EQ(dialog->getContentText(), "");
    // The tags can be changed after creation and go straight to the controls. As the owner's
    // action tells its senders apart by tag, it has to expect the new values from then on.
    dialog->setOkTag(21);
    dialog->setCancelTag(22);
    dialog->setEditBoxTag(23);
    EXPECT_EQ(dialog->getOkButton()->getTag(), 21);
    EXPECT_EQ(dialog->getCancelButton()->getTag(), 22);
    EXPECT_EQ(dialog->getTextBox()->getTag(), 23);
}

}  // namespace
