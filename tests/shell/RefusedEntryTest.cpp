// The one refusal path, as a user meets it on a screen: the message says why beside the box, never
// over it; while it is said the box has given up the focus (the message has the keys), and once it
// is closed the box has the focus back with its refused text all selected; an entry refused as a
// touch elsewhere ends it is still the user's edit, so Escape gives back the unit's value.
#include <gtest/gtest.h>

#include <string>

#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCIMEDispatcher.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/RZ4MessageBox.h"
#include "shell/RefusedEntry.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

/// A screen's owner of one number box: it refuses what the box cannot read, and every other figure
/// but 42, through a RefusedEntry that says why in its message box, as the delay screens do.
class RefusingOwner : public fw::CCObject {
public:
    explicit RefusingOwner(RZ4MessageBox* messages) : refusal(messages) {}
    void onEntryEnd(fw::CCObject* sender, unsigned int) {
        auto* box = static_cast<RZ4TextBox*>(sender);
        if (box->figureRefused() || (box->isEdited() && std::string(box->getContentText()) != "42"))
            refusal.refuse(box, "Not a figure");
    }
    RefusedEntry refusal;
};

class RefusedEntryTest : public shelltest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        font("Fonts/HelNeueLight30.fnt");
        font("Fonts/HelMid15pt.fnt");
        image("Common/Button.png", 24, 24);
        image("Common/ButtonTransparent.png", 24, 24);
        for (int i = 1; i <= 12; ++i)
            image("Common/BusyProgressFrame" + std::to_string(i) + ".png", 10 + i, 10);
        messages = RZ4MessageBox::create("");
        ASSERT_NE(messages, nullptr);
        scene->addChild(messages);
        // At the screen's centre, where a message stands unless it keeps clear of something.
        box = RZ4TextBox::create(fw::ccBLACK, "", fw::CCSize(200.f, 30.f), fw::kCCTextAlignmentLeft, nullptr,
                                 "Arial", 15.f, 2.f, fw::ccWHITE, fw::ccWHITE);
        ASSERT_NE(box, nullptr);
        box->setPosition(512.f, 384.f);
        box->setInputMode(RZ4TextBox::kRZ4TextBoxInputModeDecimal);
        box->setContentText("12.5");  // the unit's value
        scene->addChild(box);
        owner = new RefusingOwner(messages);
        box->addTargetWithActionForEvents(
            owner, cccontrol_selector(RefusingOwner::onEntryEnd),
            RZ4TextBox::kRZ4TextBoxEventEnter | RZ4TextBox::kRZ4TextBoxEventFocusLost);
    }
    void TearDown() override {
        box->removeTargetWithActionForEvents(owner, nullptr, 127);
        owner->release();
        OverlayTest::TearDown();
    }
    static void type(std::string const& text) {
        fw::CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), int(text.size()));
    }

    RZ4MessageBox* messages = nullptr;
    RZ4TextBox* box = nullptr;
    RefusingOwner* owner = nullptr;
};

TEST_F(RefusedEntryTest, TheMessageStandsBesideTheBoxWhichGetsTheFocusBackSelectedOnceItIsClosed) {
    struct Ending {
        const char* name;
        bool byTouch;  ///< a touch elsewhere ends the entry, else Return
    };
    for (Ending const& e : {Ending{"Return", false}, Ending{"a touch elsewhere", true}}) {
        SCOPED_TRACE(e.name);
        tap(512.f, 384.f);
        ASSERT_EQ(RZ4TextBox::hasFocus, box);
        fw::CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
        type("20 ms");
        if (e.byTouch)
            tap(100.f, 700.f);
        else
            type("\r");
        ASSERT_TRUE(messages->awaitsDismissal());
        EXPECT_FALSE(ClearPlacement::worldFrame(messages).intersectsRect(ClearPlacement::worldFrame(box)))
            << "the refused text stays in view";
        EXPECT_EQ(std::string(box->getContentText()), "20 ms");
        EXPECT_TRUE(box->isEdited()) << "not committed";
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr) << "while it is said, the message has the keys";
        run(0.2f);
        EXPECT_EQ(RZ4TextBox::hasFocus, nullptr);

        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeReturnClicked);
        EXPECT_FALSE(messages->isActive());
        run(0.1f);
        ASSERT_EQ(RZ4TextBox::hasFocus, box) << "back to be mended";
        EXPECT_EQ(box->getSelectionStart(), 0u);
        EXPECT_EQ(box->getSelectionEnd(), std::string("20 ms").size());

        // Escape: the unit's value again, nothing committed.
        box->keyEscapeClicked();
        EXPECT_EQ(std::string(box->getContentText()), "12.5");
        EXPECT_FALSE(messages->awaitsDismissal());
    }
}

// A screen asks RefusedEntry whether it may go: only while a refusal of one of its boxes is said.
TEST_F(RefusedEntryTest, AScreenHoldsARefusalOfItsBoxUntilItIsClosed) {
    EXPECT_FALSE(RefusedEntry::saidWithin(scene));
    tap(512.f, 384.f);
    type("abc\r");
    EXPECT_TRUE(RefusedEntry::saidWithin(scene));
    EXPECT_TRUE(RefusedEntry::saidWithin(box));
    EXPECT_FALSE(RefusedEntry::saidWithin(messages)) << "the box is not within it";
    fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(fw::kTypeEscapeClicked);
    EXPECT_FALSE(RefusedEntry::saidWithin(scene));
    run(0.1f);
    box->keyEscapeClicked();
}

// A refusal whose message goes otherwise than by the user (its screen ends it once the figure is
// answered, or another message takes its place) is no longer said: the screen may be left.
TEST_F(RefusedEntryTest, ARefusalWhoseMessageGoesAnyWayNoLongerHoldsTheScreen) {
    struct Going {
        const char* name;
        void (*go)(RZ4MessageBox*);
    };
    const Going ways[] = {
        {"ended by the screen", [](RZ4MessageBox* m) { m->endMessage(false); }},
        {"replaced by another message", [](RZ4MessageBox* m) { m->displayMessage("Connecting", 0); }},
        {"replaced by another that waits", [](RZ4MessageBox* m) { m->displayMessage("Lost", RZ4MessageBox::kUntilDismissed); }},
    };
    for (Going const& w : ways) {
        SCOPED_TRACE(w.name);
        tap(512.f, 384.f);
        ASSERT_EQ(RZ4TextBox::hasFocus, box);
        fw::CCIMEDispatcher::sharedDispatcher()->dispatchSelectAll();
        type("abc\r");
        ASSERT_TRUE(RefusedEntry::saidWithin(scene));
        w.go(messages);
        EXPECT_FALSE(RefusedEntry::saidWithin(scene));
        messages->endMessage(false);
        run(0.1f);
        EXPECT_NE(RZ4TextBox::hasFocus, box) << "only the user's closing gives the focus back";
        box->setContentText("12.5");
    }
}

}  // namespace
