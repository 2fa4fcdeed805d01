// Text input and keypad dispatch.
#include <optional>
#include <string>
#include <vector>

#include "framework/model/input/Clipboard.h"
#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// Checks how text, caret keys, pastes, keyboard notices and keypad keys get from the shared
// dispatchers to the objects that take them. The text dispatcher has at most one attached
// delegate, which alone receives text, caret moves and pastes, while keyboard notices also reach
// delegates that are not attached. The helper classes record what they are told, and the tests
// compare those records with the expected calls and their order. Since the dispatchers are shared,
// a test's delegates have to be off them by its end, through detaching, removal or destruction.
class InputTest : public fwtest::FrameworkTest {};

// Insertions and backward deletes change text and leave the log alone, while attaching, caret
// moves, forward deletes, keyboard notices and failed pastes add a log entry. The two flags let a
// test refuse an attach or a detach. The paste itself is not overridden, so pasted text arrives
// through insertText().
class Field : public CCIMEDelegate {
public:
    bool allowAttach = true;
    bool allowDetach = true;
    std::string text;
    std::vector<std::string> log;
    bool canAttachWithIME() override { return allowAttach; }
    bool canDetachWithIME() override { return allowDetach; }
    void didAttachWithIME() override { log.push_back("attached"); }
    void didDetachWithIME() override { log.push_back("detached"); }
    // The bytes are taken by count, so t needs no terminator at len.
    void insertText(const char* t, int len) override { text.append(t, size_t(len)); }
    void deleteBackward() override {
        // pop_back() on an empty string is undefined, so a delete with nothing typed is ignored.
        // It removes one byte, which is one character for the ASCII text used here.
        if (!text.empty()) text.pop_back();
    }
    void deleteForward() override { log.push_back("forward"); }
    void moveCaret(CCIMECaretMove move, bool extend) override {
        // The move's value is an index into the letters, so the enumerators have to run from 0 to
        // 3 in that order. Right must be 1 to log R and Home 2 to log H.
        log.push_back(std::string(extend ? "extend " : "move ") + "LRHE"[int(move)]);
    }
    const char* getContentText() override { return text.c_str(); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override {
        log.push_back("show " + std::to_string(int(info.end.size.height)));
    }
    void keyboardDimensionChanged(float, float height) override {
        log.push_back("dim " + std::to_string(int(height)));
    }
    void pasteFailed() override { log.push_back("paste failed"); }
};

/// The shared clipboard while it lives, answering what it holds (nullopt: unreadable).
class HeldClipboard : public Clipboard {
public:
    HeldClipboard() { Clipboard::install(this); }
    // Uninstalling here keeps the shared clipboard from pointing at a local object that no longer
    // exists.
    ~HeldClipboard() override { Clipboard::install(nullptr); }
    std::optional<std::string> read() override { return held; }
    void setText(const std::string& text) override { held = text; }
    // It starts without a value, so a new clipboard is unreadable until text is set.
    std::optional<std::string> held;
};

TEST_F(InputTest, OnlyTheAttachedDelegateReceivesText) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    Field a, b;
    ime->dispatchInsertText("x", 1);  // nobody attached: dropped
    EXPECT_TRUE(a.attachWithIME());
    ime->dispatchInsertText("10.0.0.1", 8);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(a.text, "10.0.0.");
    EXPECT_STREQ(ime->getContentText(), "10.0.0.");

    // Attaching b takes the place of a without any call on a. The dispatcher detaches a itself,
    // which is where the "detached" in a's log comes from.
    EXPECT_TRUE(b.attachWithIME());
    // Typed control characters are passed on unchanged, unlike those in a paste.
    ime->dispatchInsertText("\r", 1);
    EXPECT_EQ(b.text, "\r");
    EXPECT_EQ(a.log, (std::vector<std::string>{"attached", "detached"}));
    EXPECT_FALSE(a.detachWithIME()) << "a is no longer attached";
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
}

TEST_F(InputTest, CaretKeysAndPastesReachOnlyTheAttachedDelegate) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    Field a, b;
    a.attachWithIME();
    ime->dispatchMoveCaret(CCIMECaretMove::Home, false);
    ime->dispatchMoveCaret(CCIMECaretMove::Right, true);
    ime->dispatchDeleteForward();
    EXPECT_EQ(a.log, (std::vector<std::string>{"attached", "move H", "extend R", "forward"}));
    EXPECT_TRUE(b.log.empty());

    // A field that takes the default paste gets the first line's printable characters as typed text,
    // and nothing of a line longer than any field holds.
    Clipboard::shared()->setText("a\tb\nsecond line");
    ime->dispatchPaste();
    // The tab is left out as unprintable and the newline ends the line, which leaves "ab".
    EXPECT_EQ(a.text, "ab");
    // One character over the limit is enough for the paste to be dropped whole. It is not
    // shortened to fit.
    Clipboard::shared()->setText(std::string(CCIMEDispatcher::kLongestPaste + 1, 'x'));
    ime->dispatchPaste();
    EXPECT_EQ(a.text, "ab");
    a.detachWithIME();
}

TEST_F(InputTest, AClipboardThatCannotBeReadIsAFailedPasteThatChangesNothing) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    HeldClipboard clipboard;
    Field a;
    a.attachWithIME();
    clipboard.held = std::nullopt;
    ime->dispatchPaste();
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(a.log, (std::vector<std::string>{"attached", "paste failed"}));
    // text() answers an empty string here, so code that must tell an unreadable clipboard from an
    // empty one has to use read().
    EXPECT_EQ(clipboard.text(), "");
    // Readable again, it pastes; an empty clipboard is no failure.
    clipboard.held = "";
    ime->dispatchPaste();
    clipboard.held = "ok";
    ime->dispatchPaste();
    EXPECT_EQ(a.text, "ok");
    // The log still holds the one failure: neither the empty paste nor the good one added an
    // entry.
    EXPECT_EQ(a.log, (std::vector<std::string>{"attached", "paste failed"}));
    a.detachWithIME();
}

TEST_F(InputTest, RefusalsLeaveTheReceiverAsItWas) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    Field a, b;
    a.attachWithIME();
    a.allowDetach = false;
    // b is willing, but a will not let go, and a new receiver can attach only once the current one
    // has detached.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), &a);
    a.allowDetach = true;
    b.allowAttach = false;
    // Now a would let go and b refuses. The dispatcher has to find this out before it detaches a,
    // or nobody would be attached afterwards.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), &a) << "a refused attach does not detach the current receiver";
    EXPECT_EQ(a.log, (std::vector<std::string>{"attached"}));
}

TEST_F(InputTest, ADestroyedDelegateIsForgotten) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    {
        // This field goes out of scope while still attached, so its destruction alone has to clear
        // the dispatcher's pointer.
        Field a;
        a.attachWithIME();
    }
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
    // With the field gone, this text has to be dropped. Passing it on would call into a dead
    // object.
    ime->dispatchInsertText("x", 1);
}

TEST_F(InputTest, KeyboardNotificationsReachEveryDelegate) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    // Neither field attaches: being alive is enough to hear about the keyboard.
    Field a, b;
    CCIMEKeyboardNotificationInfo info;
    info.end = CCRect(0.f, 0.f, 1024.f, 300.f);
    info.duration = 0.25f;
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDimensionChanged(1024.f, 0.f);
    EXPECT_EQ(a.log, (std::vector<std::string>{"show 300", "dim 0"}));
    EXPECT_EQ(b.log, a.log);
}

// Counts presses instead of setting flags, so a key delivered twice would be noticed.
class KeyLayer : public CCLayer {
public:
    int back = 0, menu = 0;
    void keyBackClicked() override { ++back; }
    void keyMenuClicked() override { ++menu; }
};

TEST_F(InputTest, KeypadEnabledLayersOnStageGetBackAndMenuKeys) {
    CCScene* scene = runScene();
    CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
    auto* layer = new KeyLayer();
    layer->init();
    // Enabling the keypad off stage is only remembered. The layer starts to receive keys once it
    // joins the running scene, which is why the first dispatch below finds no taker and returns
    // false.
    layer->setKeypadEnabled(true);
    layer->setKeyboardEnabled(true);
    EXPECT_FALSE(keypad->dispatchKeypadMSG(kTypeBackClicked)) << "not on stage yet";
    scene->addChild(layer);
    EXPECT_TRUE(keypad->dispatchKeypadMSG(kTypeBackClicked));
    keypad->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(layer->back, 1);
    EXPECT_EQ(layer->menu, 1);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    // The reference held since new keeps the layer alive after its removal, so the pointer is
    // still good for the check below. The release() at the end gives that reference up.
    layer->removeFromParentAndCleanup(true);
    EXPECT_FALSE(keypad->isRegistered(layer));
    layer->release();
}

// Plain delegates (no CCObject): a back key registers the other delegate and sends a nested menu key.
class NestingKeys : public CCKeypadDelegate {
public:
    CCKeypadDispatcher* keypad = nullptr;
    // Null makes a delegate that only logs. When it is set, keypad must be set as well, since
    // keyBackClicked() then uses it.
    CCKeypadDelegate* other = nullptr;
    std::vector<std::string>* log = nullptr;
    const char* name = "";
    void keyBackClicked() override {
        log->push_back(std::string(name) + " back");
        if (!other) return;
        // The newcomer is added before the nested key is sent, so that key would reach it if
        // additions took effect when the inner dispatch starts.
        keypad->addDelegate(other);
        keypad->dispatchKeypadMSG(kTypeMenuClicked);
    }
    void keyMenuClicked() override { log->push_back(std::string(name) + " menu"); }
};

TEST_F(InputTest, ADelegateAddedDuringANestedKeyDispatchWaitsForTheOutermostDispatch) {
    CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
    std::vector<std::string> log;
    NestingKeys late;
    late.log = &log;
    late.name = "late";
    NestingKeys first;
    first.keypad = keypad;
    first.other = &late;
    first.log = &log;
    first.name = "first";
    NestingKeys second;
    second.log = &log;
    second.name = "second";
    keypad->addDelegate(&first);
    keypad->addDelegate(&second);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    // The back key reaches first, which adds late and sends the menu key. That key goes to first
    // and second, and only then does second get the outer back key. late is in neither round.
    EXPECT_EQ(log, (std::vector<std::string>{"first back", "first menu", "second menu", "second back"}));
    // The addition was put off, not lost: late is registered once the outer dispatch has returned.
    EXPECT_TRUE(keypad->isRegistered(&late));
    // The delegates are locals, so they are taken out of the dispatcher before they go out of
    // scope.
    for (CCKeypadDelegate* d : {&first, &second, &late}) keypad->removeDelegate(d);
}

TEST_F(InputTest, TheViewKeepsTheOnScreenKeyboardState) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isIMEKeyboardOpen());
    // Closing is checked after opening, so a setter that could only switch the state on would fail
    // here.
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isIMEKeyboardOpen());
}

}  // namespace
