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
        out.push_back(touch(InputEvent::Kind::TouchEnded, button.x, button.y));
        touchActive_ = false;
    }
}

void InputMapper::mapMouseMotion(const SDL_MouseMotionEvent& motion, std::vector<InputEvent>& out) {
    if (!touchActive_ || !(motion.state & SDL_BUTTON_LMASK)) return;
    out.push_back(touch(InputEvent::Kind::TouchMoved, motion.x, motion.y));
}

void InputMapper::mapWheel(const SDL_MouseWheelEvent& wheel, std::vector<InputEvent>& out) {
    // Touch pads give fractions of a notch; older drivers leave the precise amount zero.
    float lines = wheel.preciseY != 0.f ? wheel.preciseY : float(wheel.y);
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
    if (lines == 0.f) return;
    InputEvent e = touch(InputEvent::Kind::Wheel, wheel.mouseX, wheel.mouseY);
    e.touchId = 0;
    e.lines = lines;
    out.push_back(std::move(e));
}

void InputMapper::mapKeyDown(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
    dropNextText_ = false;
    auto input = [&out](InputEvent::Kind kind, std::string text = {}) {
        out.push_back(InputEvent{kind, 0, 0.f, 0.f, std::move(text)});
    };
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    switch (sym) {
        case SDLK_BACKSPACE:
        case SDLK_KP_BACKSPACE:
        case SDLK_DELETE:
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
        default:
            break;
    }
    const bool altGr = mod & (KMOD_RALT | KMOD_MODE);
    if (!altGr && (mod & (KMOD_CTRL | KMOD_LALT)) && sym >= SDLK_a && sym <= SDLK_z) {
        const char letter = char(sym);
        input(InputEvent::Kind::InsertText,
              std::string(1, (mod & KMOD_SHIFT) ? char(letter - 'a' + 'A') : letter));
        dropNextText_ = true;
    }
}

void InputMapper::mapText(const SDL_TextInputEvent& text, std::vector<InputEvent>& out) {
    if (dropNextText_) {
        dropNextText_ = false;
        return;
    }
    // The event's buffer ends with a NUL within its size; a buffer without one is read to its end only.
    std::string printable = printableText(std::string(text.text, strnlen(text.text, sizeof text.text)));
    if (printable.empty()) return;
    out.push_back(InputEvent{InputEvent::Kind::InsertText, 0, 0.f, 0.f, std::move(printable)});
}

std::string InputMapper::printableText(const std::string& utf8) {
    std::string printable;
    // The decoder turns every byte that is not part of a character into U+FFFD.
    for (const uint32_t c : ccUTF8ToCodePoints(utf8)) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD) continue;
        if (c < 0x80) {
            printable += char(c);
        } else if (c < 0x800) {
            printable += char(0xC0 | (c >> 6));
            printable += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            printable += char(0xE0 | (c >> 12));
            printable += char(0x80 | ((c >> 6) & 0x3F));
            printable += char(0x80 | (c & 0x3F));
        } else {
            printable += char(0xF0 | (c >> 18));
            printable += char(0x80 | ((c >> 12) & 0x3F));
            printable += char(0x80 | ((c >> 6) & 0x3F));
            printable += char(0x80 | (c & 0x3F));
        }
    }
    return printable;
}

void InputMapper::mapWindow(const SDL_WindowEvent& window, std::vector<InputEvent>& out) {
    switch (window.event) {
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
