/*
 * Translates one SDL event at a time into framework inputs appended to the caller's list. Two
 * pieces of state carry over between events: the active touch, which joins a press, its drags and
 * its release under one id, and the text filter, which a key press sets to decide whether the text
 * events after it are typed. Events must therefore arrive in SDL's order.
 */
#include "framework/platform/InputMapper.h"

#include <cstring>

#include "framework/model/base/ccUTF8.h"

namespace fw {

void InputMapper::map(const SDL_Event& event, std::vector<InputEvent>& out) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mapMouseButton(event.button, out);
            break;
        case SDL_MOUSEMOTION:
            mapMouseMotion(event.motion, out);
            break;
        case SDL_MOUSEWHEEL:
            mapWheel(event.wheel, out);
            break;
        case SDL_KEYDOWN:
            mapKeyDown(event.key, out);
            break;
        case SDL_KEYUP:
            mapKeyUp(event.key);
            break;
        case SDL_TEXTINPUT:
            mapText(event.text, out);
            break;
        case SDL_WINDOWEVENT:
            mapWindow(event.window, out);
            break;
        case SDL_QUIT:
            out.push_back(InputEvent{InputEvent::Kind::Quit, 0, 0.f, 0.f, {}});
            break;
        default:
            break;
    }
}

// Stamps the current touchId_, so a press must set its id before calling this. Positions are
// scaled per axis: with 2 pixels per point, (100, 50) becomes (200, 100).
InputEvent InputMapper::touch(InputEvent::Kind kind, int x, int y) const {
    InputEvent e;
    e.kind = kind;
    e.touchId = touchId_;
    e.x = float(x) * pixelsPerPointX_;
    e.y = float(y) * pixelsPerPointY_;
    return e;
}

void InputMapper::mapMouseButton(const SDL_MouseButtonEvent& button, std::vector<InputEvent>& out) {
    if (button.button != SDL_BUTTON_LEFT) return;
    if (button.type == SDL_MOUSEBUTTONDOWN) {
        // A second press without a release (focus games of the window system) keeps the first touch.
        if (touchActive_) return;
        touchActive_ = true;
        touchId_ = nextTouchId_++;
        out.push_back(touch(InputEvent::Kind::TouchBegan, button.x, button.y));
    } else if (touchActive_) {
        // A release without a begun touch gives nothing, so a TouchEnded pairs with an earlier
        // TouchBegan of the same id.
        out.push_back(touch(InputEvent::Kind::TouchEnded, button.x, button.y));
        touchActive_ = false;
    }
}

void InputMapper::mapMouseMotion(const SDL_MouseMotionEvent& motion, std::vector<InputEvent>& out) {
    // SDL's own button state is checked too, so motion with the button already up does not drag
    // when its release was not seen.
    if (!touchActive_ || !(motion.state & SDL_BUTTON_LMASK)) return;
    out.push_back(touch(InputEvent::Kind::TouchMoved, motion.x, motion.y));
}

void InputMapper::mapWheel(const SDL_MouseWheelEvent& wheel, std::vector<InputEvent>& out) {
    // Touch pads give fractions of a notch; older drivers leave the precise amount zero.
    float lines = wheel.preciseY != 0.f ? wheel.preciseY : float(wheel.y);
    // A flipped wheel reports the opposite sign: -1 becomes 1, which keeps positive away from the
    // user.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
    if (lines == 0.f) return;
    InputEvent e = touch(InputEvent::Kind::Wheel, wheel.mouseX, wheel.mouseY);
    e.touchId = 0;
    e.lines = lines;
    out.push_back(std::move(e));
}

namespace {

// Whether a text event's text is the key's own character, as the key gives it without AltGr: its
// keycode is that character (lower case for a letter, which Shift makes a capital).
bool isKeysOwnCharacter(const std::string& text, SDL_Keycode key) {
    const std::vector<uint32_t> characters = ccUTF8ToCodePoints(text);
    // Keycodes with the scancode bit, such as the arrow keys, stand for no character, and a text
    // of several characters cannot be one key's own.
    if (characters.size() != 1 || key <= 0 || (key & SDLK_SCANCODE_MASK)) return false;
    const uint32_t c = characters[0];
    // For the Q key (113), "q" matches directly and "Q" as 113 - 97 + 65 = 81; "@" (64) matches
    // neither and counts as made by AltGr.
    return c == uint32_t(key) || (key >= SDLK_a && key <= SDLK_z && c == uint32_t(key - 'a' + 'A'));
}

}  // namespace

void InputMapper::mapKeyDown(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
    // A press starts afresh, so the filter describes the latest key pressed; the keys that return
    // early below leave it at None.
    textFilter_ = TextFilter::None;
    auto input = [&out](InputEvent::Kind kind) { out.push_back(InputEvent{kind, 0, 0.f, 0.f, {}}); };
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool altGr = mod & (KMOD_RALT | KMOD_MODE);
    // Ctrl is disregarded while AltGr is down because Windows reports AltGr as Ctrl with the right
    // Alt: a "€" typed that way must not count as a chord. Super makes a chord either way.
    const bool chord = (mod & KMOD_GUI) || (!altGr && (mod & (KMOD_CTRL | KMOD_LALT)));
    // Ctrl alone (Shift, Alt or Super make other chords, which do nothing here).
    const bool ctrl = (mod & KMOD_CTRL) && !(mod & (KMOD_SHIFT | KMOD_ALT | KMOD_GUI | KMOD_MODE));
    const bool plain = !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE));
    switch (sym) {
        case SDLK_BACKSPACE:
        case SDLK_KP_BACKSPACE:
        case SDLK_DELETE:
            // Modifiers are not looked at for the keys from here to Down: Ctrl+Backspace gives the
            // same single input as Backspace.
            input(InputEvent::Kind::DeleteBackward);
            return;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            input(InputEvent::Kind::Return);
            return;
        case SDLK_ESCAPE:
            input(InputEvent::Kind::Escape);
            return;
        case SDLK_UP:
            input(InputEvent::Kind::Up);
            return;
        case SDLK_DOWN:
            input(InputEvent::Kind::Down);
            return;
        case SDLK_TAB:
            // Alt+Tab and the like belong to the window manager.
            if (plain)
                input((mod & KMOD_SHIFT) ? InputEvent::Kind::FocusPrevious : InputEvent::Kind::FocusNext);
            return;
        case SDLK_INSERT:
            if (plain && (mod & KMOD_SHIFT)) input(InputEvent::Kind::Paste);
            if (ctrl) input(InputEvent::Kind::Copy);
            return;
        default:
            break;
    }
    if (chord) {
        // Set before the ctrl test, so a chord without a command, such as Ctrl+Shift+A, still has
        // its text dropped.
        textFilter_ = TextFilter::Chord;
        filteredKey_ = sym;
        if (!ctrl) return;
        switch (sym) {
            case SDLK_a:
                input(InputEvent::Kind::SelectAll);
                break;
            case SDLK_c:
                input(InputEvent::Kind::Copy);
                break;
            case SDLK_x:
                input(InputEvent::Kind::Cut);
                break;
            case SDLK_v:
                input(InputEvent::Kind::Paste);
                break;
            default:
                break;
        }
    } else if (altGr) {
        textFilter_ = TextFilter::AltGr;
        filteredKey_ = sym;
    }
}

void InputMapper::mapKeyUp(const SDL_KeyboardEvent& key) {
    // Releasing another key keeps the filter: when Ctrl goes up before C, late text from C is
    // still dropped.
    if (key.keysym.sym == filteredKey_) textFilter_ = TextFilter::None;
}

void InputMapper::mapText(const SDL_TextInputEvent& text, std::vector<InputEvent>& out) {
    // The event's buffer ends with a NUL within its size; a buffer without one is read to its end only.
    const std::string received(text.text, strnlen(text.text, sizeof text.text));
    if (textFilter_ == TextFilter::Chord) return;
    if (textFilter_ == TextFilter::AltGr && isKeysOwnCharacter(received, filteredKey_)) return;
    // Text of control characters alone comes out empty and gives no input.
    std::string printable = utf8Printable(received);
    if (printable.empty()) return;
    out.push_back(InputEvent{InputEvent::Kind::InsertText, 0, 0.f, 0.f, std::move(printable)});
}

void InputMapper::mapWindow(const SDL_WindowEvent& window, std::vector<InputEvent>& out) {
    switch (window.event) {
        // SDL also sends SDL_QUIT when the last window closes, so one close can give Quit twice.
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back(InputEvent{InputEvent::Kind::Quit, 0, 0.f, 0.f, {}});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.push_back(InputEvent{InputEvent::Kind::StopAnimation, 0, 0.f, 0.f, {}});
            break;
        case SDL_WINDOWEVENT_RESTORED:
            out.push_back(InputEvent{InputEvent::Kind::StartAnimation, 0, 0.f, 0.f, {}});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back(InputEvent{InputEvent::Kind::Redraw, 0, 0.f, 0.f, {}});
            break;
        default:
            break;
    }
}

}  // namespace fw
