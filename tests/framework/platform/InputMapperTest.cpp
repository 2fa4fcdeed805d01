// The key and mouse mapping of the window, fed with SDL event structs; no display is needed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/platform/InputMapper.h"

namespace {

using fw::InputEvent;
using Kind = InputEvent::Kind;

// The modifiers travel inside the key event, so a case needs no separate press of Ctrl or Alt.
SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// Leaves the modifiers at zero even after a chord, so the cases that end one show that the key
// alone is enough.
SDL_Event keyUp(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most 31 of the buffer's 32 bytes; the event started zeroed, so the last byte stays
    // a NUL even for text that is too long.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

// A text event whose buffer is full to its last byte, with no NUL.
SDL_Event unterminatedText() {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memset(e.text.text, 'z', sizeof(e.text.text));
    return e;
}

SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion(int x, int y, Uint32 buttons) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = buttons;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Fills the whole-notch and the precise fields from one value. The cast truncates, so 0.25 gives y
// = 0 and preciseY = 0.25: a fraction of a notch is found in the precise field only. mouseX and
// mouseY are the pointer's place in the window.
SDL_Event wheel(float y = 1.f, int mouseX = 0, int mouseY = 0, Uint32 direction = SDL_MOUSEWHEEL_NORMAL,
                float x = 0.f) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = int(y);
    e.wheel.preciseY = y;
    e.wheel.x = int(x);
    e.wheel.preciseX = x;
    e.wheel.direction = direction;
    e.wheel.mouseX = mouseX;
    e.wheel.mouseY = mouseY;
    return e;
}

// The typed text of a run of inputs: each insertion in brackets (so one insertion of "ab" differs
// from two of "a" and "b"), deletions as '<', the other keys and commands by name.
std::string typed(const std::vector<InputEvent>& inputs) {
    std::string out;
    // Kinds with no name here, such as touches, wheel turns and Quit, come out as '?', so an input
    // no case expects breaks the comparison instead of vanishing.
    for (const auto& in : inputs) {
        if (in.kind == Kind::InsertText)
            out += "[" + in.text + "]";
        else if (in.kind == Kind::DeleteBackward)
            out += '<';
        else if (in.kind == Kind::Return)
            out += "RETURN";
        else if (in.kind == Kind::Escape)
            out += "ESCAPE";
        else if (in.kind == Kind::Up)
            out += "UP";
        else if (in.kind == Kind::Down)
            out += "DOWN";
        else if (in.kind == Kind::SelectAll)
            out += "ALL";
        else if (in.kind == Kind::Copy)
            out += "COPY";
        else if (in.kind == Kind::Cut)
            out += "CUT";
        else if (in.kind == Kind::Paste)
            out += "PASTE";
        else if (in.kind == Kind::FocusNext)
            out += "NEXT";
        else if (in.kind == Kind::FocusPrevious)
            out += "PREVIOUS";
        else
            out += '?';
    }
    return out;
}

// Runs the events through the one mapper in order, since what a text event gives can depend on the
// key before it, and a motion on the press before it. map adds to out, so an event that means
// nothing just leaves it unchanged.
std::vector<InputEvent> mapAll(fw::InputMapper& mapper, const std::vector<SDL_Event>& events) {
    std::vector<InputEvent> out;
    for (const auto& e : events) mapper.map(e, out);
    return out;
}

// A key press gives an input only for the keys that act on their own; letters come from the text
// event that follows, so one typed character is not inserted twice.
TEST(InputMapper, KeysAndTextEventsMapToWholeTextKeysAndDeletion) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::string expected;
    };
    // The byte cases, traced: C2 85 is the single character U+0085, a control, and goes as a
    // whole, leaving "xy". In a, C3, z, E2, 82 the C3 wants a continuation byte and meets z, and
    // E2 wants two and finds one; both are dropped and z survives, giving "[az]". The full buffer
    // yields exactly its 32 bytes, as SDL's array has no room for more.
    const Case cases[] = {
        {"backspace deletes backward", {keyDown(SDLK_BACKSPACE)}, "<"},
        {"forward delete deletes backward too", {keyDown(SDLK_DELETE)}, "<"},
        {"return is a key of its own", {keyDown(SDLK_RETURN)}, "RETURN"},
        {"the keypad's enter is return", {keyDown(SDLK_KP_ENTER)}, "RETURN"},
        {"escape is a key of its own, never text", {keyDown(SDLK_ESCAPE)}, "ESCAPE"},
        {"the up and down arrows are keys of their own", {keyDown(SDLK_UP), keyDown(SDLK_DOWN)}, "UPDOWN"},
        {"a letter arrives through its text event", {keyDown(SDLK_a), text("a")}, "[a]"},
        {"shift gives the capital from the text event", {keyDown(SDLK_a, KMOD_LSHIFT), text("A")}, "[A]"},
        {"a u with umlaut arrives whole", {keyDown(SDLK_UNKNOWN), text("\xC3\xBC")}, "[\xC3\xBC]"},
        {"the euro sign typed with AltGr arrives whole",
         {keyDown(SDLK_e, KMOD_RALT), text("\xE2\x82\xAC")},
         "[\xE2\x82\xAC]"},
        {"a pasted UTF-8 run arrives as one insertion",
         {text("B\xC3\xBChne S\xC3\xBC"
               "d \xE2\x80\x93 \xC3\x91"
               "and\xC3\xBA")},
         "[B\xC3\xBChne S\xC3\xBC"
         "d \xE2\x80\x93 \xC3\x91"
         "and\xC3\xBA]"},
        {"control characters in a text event are left out",
         {text("a\tb\x1b"
               "c\r\x7F")},
         "[abc]"},
        {"a C1 control character is left out", {text("x\xC2\x85y")}, "[xy]"},
        {"a broken sequence is left out, the characters around it kept", {text("a\xC3z\xE2\x82")}, "[az]"},
        {"a text event of control characters only gives nothing", {text("\t\x1b")}, ""},
        {"a buffer without its NUL is read to its end only",
         {unterminatedText()},
         "[" + std::string(32, 'z') + "]"},
        {"arrow and function keys give nothing",
         {keyDown(SDLK_LEFT), keyDown(SDLK_F5), keyDown(SDLK_HOME)},
         ""},
        {"key up gives nothing", {keyUp(SDLK_a), keyUp(SDLK_RETURN)}, ""},
    };
    for (const auto& c : cases) {
        // A new mapper per case, so no chord or touch is carried over from the case before.
        fw::InputMapper mapper;
        EXPECT_EQ(typed(mapAll(mapper, c.events)), c.expected) << c.name;
    }
}

// A chord suppresses the text events after it, however many come, until its own key is released or
// another key goes down. The right Alt is the hard case, for it can be AltGr or a plain Alt, and
// only the text that follows tells them apart.
TEST(InputMapper, AKeyChordNeverTypesAndAltGrStillDoes) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::string expected;
    };
    // With the right Alt held, e followed by the euro sign is typed because the text differs from
    // the key's own letter, while k followed by "k", or by "K" with Shift, is dropped as a plain
    // Alt. Super overrules this and drops the euro sign too; Ctrl beside the right Alt does not.
    // For the commands the modifiers have to match: Ctrl+V pastes, Ctrl+Shift+V does nothing, and
    // Caps Lock and Num Lock are left out of the comparison.
    const Case cases[] = {
        // The editing commands, whatever text event the system adds.
        {"ctrl+a selects all", {keyDown(SDLK_a, KMOD_LCTRL), text("a"), keyUp(SDLK_a)}, "ALL"},
        {"ctrl+c copies", {keyDown(SDLK_c, KMOD_LCTRL), text("c")}, "COPY"},
        {"ctrl+x cuts", {keyDown(SDLK_x, KMOD_LCTRL)}, "CUT"},
        {"the right ctrl+v pastes", {keyDown(SDLK_v, KMOD_RCTRL), text("v")}, "PASTE"},
        {"shift+insert pastes", {keyDown(SDLK_INSERT, KMOD_LSHIFT)}, "PASTE"},
        {"ctrl+insert copies", {keyDown(SDLK_INSERT, KMOD_LCTRL)}, "COPY"},
        {"caps lock and num lock change no command",
         {keyDown(SDLK_a, KMOD_LCTRL | KMOD_CAPS | KMOD_NUM), keyDown(SDLK_TAB, KMOD_NUM)},
         "ALLNEXT"},
        {"tab moves on", {keyDown(SDLK_TAB)}, "NEXT"},
        {"shift+tab moves back", {keyDown(SDLK_TAB, KMOD_RSHIFT)}, "PREVIOUS"},
        {"alt+tab is the window manager's", {keyDown(SDLK_TAB, KMOD_LALT)}, ""},
        // Chords that are no command type nothing either.
        {"ctrl+z types nothing", {keyDown(SDLK_z, KMOD_LCTRL), text("z")}, ""},
        {"ctrl with shift is no command and no capital",
         {keyDown(SDLK_v, KMOD_LCTRL | KMOD_LSHIFT), text("V")},
         ""},
        {"alt with a letter types nothing", {keyDown(SDLK_k, KMOD_LALT), text("k")}, ""},
        {"super with a letter types nothing", {keyDown(SDLK_k, KMOD_LGUI), text("k")}, ""},
        {"super with AltGr types nothing",
         {keyDown(SDLK_e, KMOD_LGUI | KMOD_RALT), text("\xE2\x82\xAC")},
         ""},
        {"every text event of a held chord is dropped",
         {keyDown(SDLK_k, KMOD_LALT), text("k"), keyDown(SDLK_k, KMOD_LALT), text("k"), text("k")},
         ""},
        // AltGr: X11 reports it as the right Alt (or Mode), and what it types comes as text.
        {"AltGr+e types the euro sign", {keyDown(SDLK_e, KMOD_RALT), text("\xE2\x82\xAC")}, "[\xE2\x82\xAC]"},
        {"AltGr+q types an at sign", {keyDown(SDLK_q, KMOD_RALT), text("@")}, "[@]"},
        {"AltGr as Mode types", {keyDown(SDLK_2, KMOD_MODE), text("\xC2\xB2")}, "[\xC2\xB2]"},
        {"AltGr held with ctrl, as some systems report it, types",
         {keyDown(SDLK_e, KMOD_LCTRL | KMOD_RALT), text("\xE2\x82\xAC")},
         "[\xE2\x82\xAC]"},
        {"a right Alt that is a plain Alt types nothing", {keyDown(SDLK_k, KMOD_RALT), text("k")}, ""},
        {"nor with shift", {keyDown(SDLK_k, KMOD_RALT | KMOD_LSHIFT), text("K")}, ""},
        {"nor for a digit", {keyDown(SDLK_7, KMOD_RALT), text("7")}, ""},
        // A chord's dropping ends with its key.
        {"text after the chord's release is typed",
         {keyDown(SDLK_a, KMOD_LCTRL), keyUp(SDLK_a), text("b")},
         "ALL[b]"},
        {"text of the next key is typed",
         {keyDown(SDLK_c, KMOD_LCTRL), keyDown(SDLK_d), text("d")},
         "COPY[d]"},
        {"the release of another key leaves the chord's dropping on",
         {keyDown(SDLK_k, KMOD_LALT), keyUp(SDLK_LALT), text("k")},
         ""},
    };
    for (const auto& c : cases) {
        fw::InputMapper mapper;
        EXPECT_EQ(typed(mapAll(mapper, c.events)), c.expected) << c.name;
    }
}

TEST(InputMapper, TypingAnAddressDeliversOneInsertionPerCharacterInOrder) {
    fw::InputMapper mapper;
    const std::string address = "192.168.10.2";
    std::vector<SDL_Event> events;
    for (char ch : address) {
        // SDL's keycode for a printable ASCII key is the character's own value, so a digit or a
        // dot converts directly.
        events.push_back(keyDown(SDL_Keycode(ch)));
        // The temporary string lives to the end of this statement, and text() has copied its bytes
        // by then.
        events.push_back(text(std::string(1, ch).c_str()));
    }
    auto inputs = mapAll(mapper, events);
    // 24 events, a key and a text for each of 12 characters, come to 12 inputs; a key press that
    // inserted too would double them.
    ASSERT_EQ(inputs.size(), address.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i].kind, Kind::InsertText);
        EXPECT_EQ(inputs[i].text, std::string(1, address[i])) << i;
    }
}

TEST(InputMapper, LeftButtonIsOneTouchWithAFreshIdPerPress) {
    fw::InputMapper mapper;
    auto inputs = mapAll(
        mapper, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), motion(15, 25, SDL_BUTTON_LMASK),
                 motion(16, 26, SDL_BUTTON_LMASK), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 17, 27),
                 button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200),
                 button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 200)});
    struct Expect {
        Kind kind;
        float x, y;
    };
    const Expect expected[] = {{Kind::TouchBegan, 10, 20},   {Kind::TouchMoved, 15, 25},
                               {Kind::TouchMoved, 16, 26},   {Kind::TouchEnded, 17, 27},
                               {Kind::TouchBegan, 100, 200}, {Kind::TouchEnded, 100, 200}};
    // The count is settled first, as the loop and the id checks below index into these lists.
    ASSERT_EQ(inputs.size(), std::size(expected));
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i].kind, expected[i].kind) << i;
        EXPECT_FLOAT_EQ(inputs[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(inputs[i].y, expected[i].y) << i;
    }
    // Inputs 0 to 3 belong to the first press, 4 and 5 to the second: an id holds from press to
    // release, and the next press gets a different one.
    EXPECT_EQ(inputs[0].touchId, inputs[3].touchId);
    EXPECT_NE(inputs[4].touchId, inputs[0].touchId);
    EXPECT_EQ(inputs[4].touchId, inputs[5].touchId);
    EXPECT_FALSE(mapper.touchActive());
}

TEST(InputMapper, OtherButtonsHoverAndWheelMakeNoTouches) {
    fw::InputMapper mapper;
    // Nine events and one input. The right button's press, move and release go unseen, and the
    // last event, a left release with no press before it, must not end a touch that never began.
    auto inputs =
        mapAll(mapper, {motion(5, 5, 0), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5),
                        motion(6, 6, SDL_BUTTON_RMASK), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 6, 6),
                        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 5), wheel(),
                        windowEvent(SDL_WINDOWEVENT_ENTER), windowEvent(SDL_WINDOWEVENT_LEAVE),
                        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5)});
    // The wheel is an input of its own, never a touch.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].kind, Kind::Wheel);
}

TEST(InputMapper, TheVerticalWheelTurnsAtThePointerInNotchesAwayFromTheUser) {
    struct Case {
        const char* name;
        SDL_Event event;
        bool gives;
        float lines;
    };
    // lines is the expected turn, positive away from the user. A flipped wheel has its sign turned
    // back, so 1 becomes -1, and the sideways case has 3 in x but 0 in y, which gives no input at
    // all.
    const Case cases[] = {
        {"one notch away", wheel(1.f, 100, 50), true, 1.f},
        {"two notches towards", wheel(-2.f, 100, 50), true, -2.f},
        {"a touch pad's fraction", wheel(0.25f, 100, 50), true, 0.25f},
        {"natural scrolling reports the other way", wheel(1.f, 100, 50, SDL_MOUSEWHEEL_FLIPPED), true, -1.f},
        {"sideways only", wheel(0.f, 100, 50, SDL_MOUSEWHEEL_NORMAL, 3.f), false, 0.f},
    };
    for (const Case& c : cases) {
        fw::InputMapper mapper;
        // Two pixels to a point, so the pointer at (100, 50) is expected at (200, 100).
        mapper.setPixelsPerPoint(2.f, 2.f);
        auto inputs = mapAll(mapper, {c.event});
        ASSERT_EQ(inputs.size(), c.gives ? 1u : 0u) << c.name;
        if (!c.gives) continue;
        EXPECT_EQ(inputs[0].kind, Kind::Wheel) << c.name;
        EXPECT_FLOAT_EQ(inputs[0].lines, c.lines) << c.name;
        // The pointer, in drawable pixels like the touches.
        EXPECT_FLOAT_EQ(inputs[0].x, 200.f) << c.name;
        EXPECT_FLOAT_EQ(inputs[0].y, 100.f) << c.name;
        EXPECT_FALSE(mapper.touchActive()) << c.name;
    }
}

TEST(InputMapper, TouchesAreInDrawablePixelsOnAHighDensityScreen) {
    fw::InputMapper mapper;
    mapper.setPixelsPerPoint(2.f, 2.f);
    // The scale is applied on both axes: 512 * 2 = 1024 and 384 * 2 = 768.
    auto inputs = mapAll(mapper, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 512, 384)});
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_FLOAT_EQ(inputs[0].x, 1024.f);
    EXPECT_FLOAT_EQ(inputs[0].y, 768.f);
}

TEST(InputMapper, ClosingQuitsMinimisingStopsTheAnimationUntilRestoredAndExposureRedraws) {
    struct Case {
        SDL_Event event;
        Kind kind;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A window close and SDL_QUIT both mean Quit; the three events after which the picture may be
    // stale, exposed, shown and resized, share Redraw.
    const Case cases[] = {{windowEvent(SDL_WINDOWEVENT_CLOSE), Kind::Quit},
                          {quit, Kind::Quit},
                          {windowEvent(SDL_WINDOWEVENT_MINIMIZED), Kind::StopAnimation},
                          {windowEvent(SDL_WINDOWEVENT_RESTORED), Kind::StartAnimation},
                          {windowEvent(SDL_WINDOWEVENT_EXPOSED), Kind::Redraw},
                          {windowEvent(SDL_WINDOWEVENT_SHOWN), Kind::Redraw},
                          {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), Kind::Redraw}};
    for (const auto& c : cases) {
        fw::InputMapper mapper;
        auto inputs = mapAll(mapper, {c.event});
        // Exactly one, so no event here asks for two things at once.
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].kind, c.kind);
    }
}

}  // namespace
