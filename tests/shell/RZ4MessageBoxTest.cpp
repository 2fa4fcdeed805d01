// The message box with stepped time: texts, the cause said under a text, fades, queueing, ending,
// modality, failures the user dismisses (touch, Return, Escape) and the busy indicator.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/RZ4MessageBox.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using fw::extension::CCControlStateNormal;
using shelltest::Catcher;

class RZ4MessageBoxTest : public shelltest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        font("Fonts/HelNeueLight30.fnt");
        font("Fonts/HelMid15pt.fnt");
        image("Common/Button.png", 24, 24);
        image("Common/ButtonTransparent.png", 24, 24);
        for (int i = 1; i <= 12; ++i)
            image("Common/BusyProgressFrame" + std::to_string(i) + ".png", 10 + i, 10);
        box = RZ4MessageBox::create("");
        ASSERT_NE(box, nullptr);
        scene->addChild(box);
    }

    std::string title() { return box->getTitleForState(CCControlStateNormal)->getCString(); }
    bool shown() { return box->isVisible() && box->getOpacity() > 0; }
    fw::CCTexture2D* texture(const std::string& file) {
        return fw::CCTextureCache::sharedTextureCache()->addImage(file.c_str());
    }

    RZ4MessageBox* box = nullptr;
};

// A name in a message may be any length: the text keeps its start and its end, cut between whole
// characters, and its label never runs past the box over the screen behind.
TEST_F(RZ4MessageBoxTest, ATextWiderThanTheBoxShowsItsStartAndEndWithinTheBox) {
    const std::string e = "\xC3\xA9";
    std::string accents;
    for (int i = 0; i < 80; ++i) accents += e;
    struct Case {
        std::string text;
        std::string start, end;  ///< empty: the text shows whole
    };
    const Case cases[] = {
        {"Connecting", "", ""},
        {"", "", ""},
        {"Nothing needed changing on the unit", "", ""},
        {"Error downloading Club Night Friday Late Session Extended Mix 2", "Error downloading Club",
         "Mix 2"},
        {accents, e + e, e + e},
    };
    auto* label = dynamic_cast<fw::CCLabelBMFont*>(box->getTitleLabelForState(CCControlStateNormal));
    ASSERT_NE(label, nullptr);
    for (const Case& c : cases) {
        box->displayMessage(c.text, RZ4MessageBox::kUntilDismissed);
        const std::string shown = title();
        if (c.start.empty()) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_EQ(shown.rfind(c.start, 0), 0u) << shown;
            ASSERT_GE(shown.size(), c.end.size());
            EXPECT_EQ(shown.substr(shown.size() - c.end.size()), c.end) << shown;
            const size_t dots = shown.find("...");
            ASSERT_NE(dots, std::string::npos) << shown;
            EXPECT_EQ(c.text.find(shown.substr(0, dots)), 0u) << "whole characters from the start";
            EXPECT_NE(c.text.find(shown.substr(dots + 3)), std::string::npos) << "and from the end";
        }
        const fw::CCRect text = label->boundingBox();
        const fw::CCSize panel = box->getContentSize();
        EXPECT_GE(text.getMinX(), 0.f) << c.text;
        EXPECT_LE(text.getMaxX(), panel.width) << c.text;
        EXPECT_FLOAT_EQ(panel.width, box->getPreferredSize().width) << "the panel did not grow round it";
    }
}

// What the text's one line cannot hold goes under it: said whole in lines across the box, which
// grows within the screen for as many lines as the cause takes, its text keeping its place under
// the top edge; only a cause that even the tallest box cannot hold shows its start and its end. A
// message without one shows none, in a box of the standard height.
TEST_F(RZ4MessageBoxTest, ACauseIsSaidWholeUnderTheTextInLinesWithinTheBoxGrownWithinTheScreen) {
    auto* label = dynamic_cast<fw::CCLabelBMFont*>(box->getTitleLabelForState(CCControlStateNormal));
    ASSERT_NE(label, nullptr);
    const float standard = box->getContentSize().height;
    const float screen = fw::CCDirector::sharedDirector()->getWinSize().height;
    auto top = [&] { return box->convertToWorldSpace(fw::CCPoint(0.f, box->getContentSize().height)).y; };
    auto bottom = [&] { return box->convertToWorldSpace(fw::CCPointZero).y; };
    auto textUnderTop = [&] { return top() - label->convertToWorldSpace(fw::CCPointZero).y; };

    box->displayMessage("Error downloading User 13", RZ4MessageBox::kUntilDismissed,
                        "the unit has no preset in slot 13");
    EXPECT_EQ(title(), "Error downloading User 13");
    EXPECT_EQ(box->shownCause(), "the unit has no preset in slot 13");
    EXPECT_FLOAT_EQ(box->getContentSize().height, standard) << "a short cause needs no more room";
    const float textPlace = textUnderTop();
    auto* cause = dynamic_cast<fw::CCLabelBMFont*>(box->getChildByTag(RZ4MessageBox::kCauseTag));
    ASSERT_NE(cause, nullptr);
    auto inside = [&] {
        const fw::CCRect r = cause->boundingBox();
        const fw::CCSize size = box->getContentSize();
        return r.getMinX() >= 0.f && r.getMaxX() <= size.width && r.getMinY() >= 0.f &&
               r.getMaxY() <= label->boundingBox().getMinY() + 1.f && bottom() >= 0.f && top() <= screen;
    };
    EXPECT_TRUE(inside()) << "under the text, within the box";

    struct Case {
        const char* what;
        size_t length;  ///< of the cause, in bytes
        bool whole;
    };
    const Case cases[] = {
        {"a unit's whole reply line, in words", 560, true},
        {"a path without blanks", 700, true},
        {"more than the tallest box holds", 20000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason = "slot 9: the unit refused: 550";
        const std::string words = c.length == 700 ? "/folder" : " and more words of the unit's reply";
        while (reason.size() < c.length) reason += words;
        box->displayMessage("Error uploading Club Night", RZ4MessageBox::kUntilDismissed, reason);
        EXPECT_EQ(title(), "Error uploading Club Night") << "the title as it was";
        const std::string shown = box->shownCause();
        if (c.whole) {
            EXPECT_EQ(shown, reason);
            EXPECT_GT(box->getContentSize().height, standard) << "grown for the lines";
        } else {
            const size_t dots = shown.find("...");
            ASSERT_NE(dots, std::string::npos) << shown;
            EXPECT_EQ(reason.compare(0, dots, shown, 0, dots), 0) << "its start";
            const std::string end = shown.substr(dots + 3);
            EXPECT_FALSE(end.empty());
            EXPECT_EQ(reason.compare(reason.size() - end.size(), end.size(), end), 0) << "and its end";
            EXPECT_LE(shown.size(), RZ4MessageBox::kMaxCauseCharacters + 3);
            EXPECT_GT(box->getContentSize().height, standard);
            EXPECT_LE(box->getContentSize().height, screen - 2.f * RZ4MessageBox::kScreenMargin);
        }
        EXPECT_TRUE(inside());
        EXPECT_NEAR(textUnderTop(), textPlace, 0.5f) << "the text keeps its place under the top edge";
        EXPECT_FLOAT_EQ(box->getContentSize().width, box->getPreferredSize().width);
    }

    box->displayMessage("Connecting", 0);
    EXPECT_EQ(box->shownCause(), "");
    EXPECT_FALSE(cause->isVisible());
    EXPECT_FLOAT_EQ(box->getContentSize().height, standard) << "back to the standard height";
    EXPECT_NEAR(textUnderTop(), textPlace, 0.5f);
}

TEST_F(RZ4MessageBoxTest, AQueuedMessageBringsItsCauseWhenItShows) {
    box->displayMessage("Connecting", 0);
    box->displayMessage("Changes applied", RZ4MessageBox::kUntilDismissed | RZ4MessageBox::kQueue,
                        "2 files loaded onto the unit");
    EXPECT_EQ(title(), "Connecting");
    EXPECT_EQ(box->shownCause(), "");
    run(1.1f);
    EXPECT_EQ(title(), "Changes applied");
    EXPECT_EQ(box->shownCause(), "2 files loaded onto the unit");
}

TEST_F(RZ4MessageBoxTest, IsCreatedHiddenAtTheCentreAboveEverything) {
    EXPECT_EQ(box->getOpacity(), 0);
    EXPECT_FALSE(box->isActive());
    EXPECT_EQ(box->getZOrder(), INT_MAX);
    EXPECT_FLOAT_EQ(box->getPosition().x, 512.f);
    EXPECT_FLOAT_EQ(box->getPosition().y, 384.f);
    EXPECT_FLOAT_EQ(box->getPreferredSize().width, 1024.f * 0.5f * 1.15f);
    EXPECT_FLOAT_EQ(box->getPreferredSize().height, 240.f);
    EXPECT_FLOAT_EQ(box->getBusyIndicator()->getPosition().x, 1024.f * 0.5f * 1.15f * 0.5f);
    EXPECT_FLOAT_EQ(box->getBusyIndicator()->getPosition().y, 60.f);
    EXPECT_FALSE(box->getBusyIndicator()->isVisible());
}

TEST_F(RZ4MessageBoxTest, AFadingMessageFadesOverOneSecondAndASecondOneRestartsTheFade) {
    box->displayMessage("Connecting", 0);
    EXPECT_TRUE(box->isActive());
    EXPECT_EQ(box->getOpacity(), RZ4MessageBox::kShownOpacity);
    run(0.5f);
    EXPECT_TRUE(shown());
    box->displayMessage("Connection Failed", 0);
    EXPECT_EQ(title(), "Connection Failed");
    run(0.8f);  // 1.3 s after the first message, 0.8 s into the second one's fade
    EXPECT_TRUE(shown());
    EXPECT_TRUE(box->isFading());
    run(0.3f);
    // The fade leaves the box visible at opacity 0 and active.
    EXPECT_FALSE(box->isFading());
    EXPECT_EQ(box->getOpacity(), 0);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isActive());
}

TEST_F(RZ4MessageBoxTest, EndingWithWaitLetsARunningFadeFinishButEndsAStayingMessageAtOnce) {
    box->displayMessage("Saved", 0);
    run(0.3f);
    box->endMessage(true);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(box->isActive());
    run(0.8f);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->isActive());

    box->displayMessage("Searching",
                        RZ4MessageBox::kStays | RZ4MessageBox::kBusy | RZ4MessageBox::kTransparent);
    run(2.f);
    EXPECT_TRUE(shown());
    box->endMessage(true);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->isActive());

    box->displayMessage("Saved", 0);
    run(0.3f);
    box->endMessage(false);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->isActive());
}

TEST_F(RZ4MessageBoxTest, AShownMessageIsDrawnOpaqueSoTheScreenBehindDoesNotShowThrough) {
    struct Case {
        const char* name;
        unsigned int flags;
    };
    const Case cases[] = {
        {"a failure the user dismisses", RZ4MessageBox::kUntilDismissed},
        {"a staying busy text", RZ4MessageBox::kStays | RZ4MessageBox::kBusy},
        {"a fading text as it appears", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        box->displayMessage("No web browser could be started", c.flags);
        EXPECT_EQ(box->getOpacity(), 255);
        step(0.f);
        size_t drawn = 0;
        for (auto const& command : renderer.commands()) {
            if (command.state.texture != texture("Common/Button.png")) continue;
            for (auto const& vertex : command.vertices) {
                EXPECT_FLOAT_EQ(vertex.color.a, 1.f);
                ++drawn;
            }
        }
        EXPECT_GT(drawn, 0u) << "the box's background was drawn";
        box->endMessage(false);
    }
}

TEST_F(RZ4MessageBoxTest, AModalMessageSwallowsEveryTouchUntilItIsEnded) {
    Catcher* other = Catcher::create();
    scene->addChild(other);
    box->displayMessage("Working", RZ4MessageBox::kStays);
    tap(100, 100);
    EXPECT_EQ(other->touches, 1);

    box->displayMessage("Storing preset",
                        RZ4MessageBox::kStays | RZ4MessageBox::kModal | RZ4MessageBox::kBusy);
    for (float x : {5.f, 512.f, 1000.f}) tap(x, 30.f);
    EXPECT_EQ(other->touches, 1);
    box->endMessage(false);
    tap(100, 100);
    EXPECT_EQ(other->touches, 2);
}

TEST_F(RZ4MessageBoxTest, AFailureStaysUntilATouchReturnOrEscapeAndOnlyItGoesThatWay) {
    enum class Act { Return, Escape, Touch };
    struct Case {
        const char* name;
        unsigned int flags;
        Act act;
        bool ended;
    };
    const unsigned int modalBusy = RZ4MessageBox::kStays | RZ4MessageBox::kModal | RZ4MessageBox::kBusy;
    const Case cases[] = {
        {"Return", RZ4MessageBox::kUntilDismissed, Act::Return, true},
        {"Escape", RZ4MessageBox::kUntilDismissed, Act::Escape, true},
        {"a touch anywhere", RZ4MessageBox::kUntilDismissed, Act::Touch, true},
        {"a staying status text ignores Escape", RZ4MessageBox::kStays, Act::Escape, false},
        {"a modal busy text ignores Return", modalBusy, Act::Return, false},
    };
    Catcher* other = Catcher::create();
    scene->addChild(other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->displayMessage("Connection Failed: refused", c.flags);
        int dismissed = 0;
        box->whenDismissed([&] { ++dismissed; });
        for (int i = 0; i < 120; ++i) step(0.05f);  // six seconds: a fading text would be gone
        EXPECT_TRUE(shown());
        EXPECT_EQ(box->awaitsDismissal(), (c.flags & RZ4MessageBox::kUntilDismissed) != 0);
        const int touchesBefore = other->touches;
        auto* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
        switch (c.act) {
            case Act::Return:
                keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
                break;
            case Act::Escape:
                keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
                break;
            case Act::Touch:
                tap(100, 100);
                EXPECT_EQ(other->touches, touchesBefore) << "the touch was spent on the message";
                break;
        }
        EXPECT_EQ(!box->isActive(), c.ended);
        EXPECT_EQ(!box->isVisible(), c.ended);
        EXPECT_FALSE(box->awaitsDismissal());
        EXPECT_EQ(dismissed, c.ended ? 1 : 0) << "the one who waits for the user hears of it";
        box->endMessage(false);
        keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
        EXPECT_EQ(dismissed, c.ended ? 1 : 0) << "once, and not when the screen ends it";
    }
}

/// Hears Escape and Return after the box, as a dialog under a message does, and notes whether a
/// message had taken the key.
class KeyListener : public fw::CCLayer {
public:
    static KeyListener* create() {
        auto* layer = new KeyListener();
        layer->init();
        layer->autorelease();
        layer->setKeypadEnabled(true);
        return layer;
    }
    void keyEscapeClicked() override { heard.push_back(RZ4MessageBox::keySpent()); }
    void keyReturnClicked() override { heard.push_back(RZ4MessageBox::keySpent()); }
    std::vector<bool> heard;  ///< per key: whether a message had taken it
};

// Every message closes alike, the box's own and one a screen draws on a panel of its own (the
// utilities' outcome with its "OK"): a tap on it or beside it, spent on it, Return or Escape. A key
// that closed one is spent: a handler after the box hears it as the message's, and the next press
// as its own.
TEST_F(RZ4MessageBoxTest, EveryMessageClosesOnATapReturnOrEscapeSpentOnIt) {
    enum class Act { Return, Escape, TapOn, TapBeside };
    const Act acts[] = {Act::Return, Act::Escape, Act::TapOn, Act::TapBeside};
    Catcher* beneath = Catcher::create(Catcher::kScreenPriority);
    scene->addChild(beneath);
    KeyListener* listener = KeyListener::create();
    scene->addChild(listener);
    auto* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
    for (bool ownPanel : {false, true}) {
        for (Act act : acts) {
            SCOPED_TRACE(std::string(ownPanel ? "a screen's own panel, " : "the box's message, ") +
                         std::to_string(int(act)));
            int closed = 0;
            if (ownPanel) {
                box->holdForOwnPanel([&] { ++closed; });
                EXPECT_FALSE(box->isVisible()) << "the screen's panel says it";
            } else {
                box->displayMessage("The proxy port must be a number from 1 to 65535",
                                    RZ4MessageBox::kUntilDismissed);
                box->whenDismissed([&] { ++closed; });
            }
            step(0.05f);  // a frame after the one that brought it
            EXPECT_TRUE(box->awaitsDismissal());
            const int touches = beneath->touches;
            listener->heard.clear();
            switch (act) {
                case Act::Return:
                    keys->dispatchKeypadMSG(fw::kTypeReturnClicked);
                    break;
                case Act::Escape:
                    keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
                    break;
                case Act::TapOn:
                    tap(512.f, 384.f);
                    break;
                case Act::TapBeside:
                    tap(40.f, 700.f);
                    break;
            }
            EXPECT_EQ(closed, 1);
            EXPECT_FALSE(box->awaitsDismissal());
            EXPECT_EQ(beneath->touches, touches) << "the tap pressed nothing beneath";
            const bool byKey = act == Act::Return || act == Act::Escape;
            EXPECT_EQ(listener->heard, byKey ? std::vector<bool>{true} : std::vector<bool>{});
            keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
            EXPECT_EQ(listener->heard.back(), false) << "the next key is the handler's own";
            tap(40.f, 700.f);
            EXPECT_EQ(beneath->touches, touches + 1) << "the next tap reaches beneath";
            EXPECT_EQ(closed, 1) << "once";
        }
    }
    // One press closes one message: two shown at once (a notice over a screen's failure) take two.
    RZ4MessageBox* second = RZ4MessageBox::create("");
    ASSERT_NE(second, nullptr);
    scene->addChild(second);
    box->displayMessage("Unit kept a cut upload", RZ4MessageBox::kUntilDismissed);
    second->displayMessage("Error uploading Evening", RZ4MessageBox::kUntilDismissed);
    keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    EXPECT_EQ(int(box->awaitsDismissal()) + int(second->awaitsDismissal()), 1);
    keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    EXPECT_FALSE(box->awaitsDismissal() || second->awaitsDismissal());
    scene->removeChild(second, true);

    // The screen that ends its panel itself ends the hold: no tap is spent on it after.
    int closed = 0;
    box->holdForOwnPanel([&] { ++closed; });
    step(0.05f);
    box->endMessage(false);
    const int touches = beneath->touches;
    tap(40.f, 700.f);
    EXPECT_EQ(beneath->touches, touches + 1);
    EXPECT_EQ(closed, 0);
}

// A message keeps clear of the box it speaks of, within the screen: below a box near the top, above
// one near the bottom; clear of the other boxes where any place allows, narrower (its text whole,
// its cause in more lines) where the full width finds none; the next message stands where the box
// was placed, as wide as it was made.
TEST_F(RZ4MessageBoxTest, AMessageKeepsClearOfWhatItSpeaksOfAndOfTheOthersUntilTheNextMessage) {
    const fw::CCPoint home = box->getPosition();
    const float homeWidth = box->getPreferredSize().width;
    const fw::CCSize screen = fw::CCDirector::sharedDirector()->getWinSize();
    const std::string text = "A delay is 0 to 100 ms";
    // What else the screen shows: a tall box down its right side from x 500.
    RZ4TextBox* wall =
        RZ4TextBox::create(fw::ccBLACK, "", fw::CCSize(524.f, screen.height), fw::kCCTextAlignmentLeft,
                           nullptr, "Arial", 15.f, 2.f, fw::ccWHITE, fw::ccWHITE);
    ASSERT_NE(wall, nullptr);
    wall->setPosition(762.f, screen.height / 2);
    struct Case {
        const char* name;
        fw::CCRect area;
        bool wall;
        enum { Below, Above, Beside } side;
    };
    const Case cases[] = {
        {"a box near the top", fw::CCRect(500.f, 600.f, 60.f, 30.f), false, Case::Below},
        {"a box near the bottom", fw::CCRect(500.f, 50.f, 60.f, 30.f), false, Case::Above},
        {"a box left of a wall", fw::CCRect(100.f, 370.f, 60.f, 30.f), true, Case::Beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wall) scene->addChild(wall);
        box->displayMessage(text, RZ4MessageBox::kUntilDismissed, "Type a figure in that range, like 12.5");
        box->keepClearOf(c.area);
        const fw::CCRect frame = box->boundingBox();
        EXPECT_FALSE(frame.intersectsRect(c.area));
        EXPECT_GE(frame.getMinY(), 0.f);
        EXPECT_LE(frame.getMaxY(), screen.height);
        if (c.side == Case::Below) EXPECT_LE(frame.getMaxY(), c.area.getMinY());
        if (c.side == Case::Above) EXPECT_GE(frame.getMinY(), c.area.getMaxY());
        if (c.wall) {
            EXPECT_FALSE(frame.intersectsRect(wall->boundingBox())) << "clear of the other box";
            EXPECT_LT(frame.size.width, homeWidth) << "narrower to find the room";
            EXPECT_EQ(title(), text) << "its text whole";
            wall->removeFromParent();
        }
    }
    box->displayMessage("Connecting", 0);
    EXPECT_TRUE(box->getPosition().equals(home)) << "the next message stands where the box was placed";
    EXPECT_EQ(box->getPreferredSize().width, homeWidth);
}

// Whatever the message and whoever waits beneath (the menu bar, a screen, a control, a list's
// scroll bar registered after the box), the touch that closes it presses nothing; the next one does.
TEST_F(RZ4MessageBoxTest, ATouchThatClosesAMessageReachesNoHandlerBeneath) {
    const unsigned int failure = RZ4MessageBox::kUntilDismissed;
    struct Case {
        const char* name;
        unsigned int flags;
        const char* cause;
    };
    const Case cases[] = {
        {"a failure", failure, ""},
        {"a failure over its cause", failure, "the unit has no preset in slot 13"},
        {"a notice on the transparent background", failure | RZ4MessageBox::kTransparent,
         "2 files loaded onto the unit"},
        {"a failure queued behind a fading text", failure | RZ4MessageBox::kQueue, ""},
    };
    const int priorities[] = {Catcher::kMenuBarPriority, Catcher::kScreenPriority, 0, INT_MIN + 1};
    // A screen that lowers its box's priority (the wizard's pages) still has it answer first.
    box->setTouchPriority(1000);
    for (int priority : priorities) {
        Catcher* beneath = Catcher::create(priority);
        scene->addChild(beneath);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " over a handler of priority " + std::to_string(priority));
            if (c.flags & RZ4MessageBox::kQueue) box->displayMessage("Recalled", 0);
            box->displayMessage("Error downloading User 13", c.flags, c.cause);
            run(1.2f);
            ASSERT_TRUE(shown());
            const int before = beneath->touches;
            tap(512.f, 384.f);  // on the message
            EXPECT_FALSE(box->isActive());
            EXPECT_EQ(beneath->touches, before);
            tap(512.f, 384.f);
            EXPECT_EQ(beneath->touches, before + 1) << "with the message gone, touches reach it again";
        }
        scene->removeChild(beneath, true);
    }
}

// The touch that brought a message (one that ended an edit the message refuses) is still being
// handed round: it goes on, and the message stays for the user to read.
TEST_F(RZ4MessageBoxTest, TheTouchOfTheFrameThatShowedAMessageGoesOnAndLeavesIt) {
    Catcher* other = Catcher::create();
    scene->addChild(other);
    box->displayMessage("A delay is 0 or more, like 12.5", RZ4MessageBox::kUntilDismissed);
    tap(100, 100);
    EXPECT_EQ(other->touches, 1);
    EXPECT_TRUE(box->awaitsDismissal());
}

TEST_F(RZ4MessageBoxTest, AQueuedMessageWaitsForTheRunningFadeAndThenShows) {
    box->displayMessage("Recalled", 0);
    run(0.5f);
    box->displayMessage("Storing", 15);
    // Modal and busy act at once; the text waits.
    EXPECT_TRUE(box->isModal());
    EXPECT_TRUE(box->getBusyIndicator()->isVisible());
    EXPECT_EQ(title(), "Recalled");
    box->displayMessage("Storing preset 12", 15);  // replaces the waiting message
    ASSERT_NE(box->getWaitingMessage(), nullptr);
    EXPECT_EQ(box->getWaitingMessage()->text, "Storing preset 12");
    EXPECT_FALSE(box->getWaitingMessage()->fades);

    run(0.6f);
    EXPECT_EQ(box->getWaitingMessage(), nullptr);
    EXPECT_EQ(title(), "Storing preset 12");
    EXPECT_EQ(box->getOpacity(), RZ4MessageBox::kShownOpacity);
    EXPECT_FALSE(box->isFading());
    run(3.f);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(box->isActive());
}

TEST_F(RZ4MessageBoxTest, WithoutAFadeAQueuedMessageShowsAtOnceAndAStayingOneReplacesAFade) {
    box->displayMessage("Busy", 15);
    EXPECT_EQ(title(), "Busy");
    EXPECT_EQ(box->getWaitingMessage(), nullptr);

    box->displayMessage("Saved", 0);
    run(0.2f);
    box->displayMessage("Searching", RZ4MessageBox::kStays | RZ4MessageBox::kTransparent);
    EXPECT_EQ(title(), "Searching");
    EXPECT_FALSE(box->isFading());
    EXPECT_EQ(box->getOpacity(), RZ4MessageBox::kShownOpacity);
    EXPECT_EQ(box->getBackgroundSpriteForState(CCControlStateNormal)->getTexture(),
              texture("Common/ButtonTransparent.png"));
    box->displayMessage("Done", 0);
    EXPECT_EQ(box->getBackgroundSpriteForState(CCControlStateNormal)->getTexture(),
              texture("Common/Button.png"));
}

TEST_F(RZ4MessageBoxTest, TheBusyIndicatorTurnsThroughItsFramesAndGetsItsOwnFrameBackAtEachCycleEnd) {
    box->displayMessage("Searching", 21);
    fw::CCSprite* busy = box->getBusyIndicator();
    EXPECT_TRUE(busy->isVisible());
    // Twelve frames of 1/8 s: at 0.3 s of running the third one shows.
    run(0.3f);
    EXPECT_EQ(busy->getTexture(), texture("Common/BusyProgressFrame3.png"));
    // Some cycles later, stopping it shows the frame it had before it ever ran (none), not the
    // last frame of a cycle.
    run(3.5f);
    EXPECT_NE(busy->getTexture(), nullptr);
    busy->stopAllActions();
    EXPECT_EQ(busy->getTexture(), nullptr);
}

TEST_F(RZ4MessageBoxTest, WithoutItsFontNoBoxIsMade) {
    EXPECT_NE(RZ4MessageBox::create("x", nullptr), nullptr);
    fw::CCBMFontConfiguration::purgeCachedData();
    std::filesystem::remove(dir.file("Fonts/HelNeueLight30.fnt"));
    EXPECT_EQ(RZ4MessageBox::create("x", nullptr), nullptr);
}

}  // namespace
