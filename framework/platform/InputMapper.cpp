#include "InputMapper.h"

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

void InputMapper::mapKeyDown(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
    dropNextText_ = false;
    auto insert = [&out](char c) {
        out.push_back(InputEvent{InputEvent::Kind::InsertText, 0, 0.f, 0.f, {c}});
    };
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    switch (sym) {
        case SDLK_BACKSPACE:
        case SDLK_DELETE:
            out.push_back(InputEvent{InputEvent::Kind::DeleteBackward, 0, 0.f, 0.f, {}});
            return;
        case SDLK_RETURN:
            insert('\r');
            return;
        case SDLK_TAB:
            insert('\t');
            return;
        case SDLK_ESCAPE:
            insert('\x1b');
            return;
        default:
            break;
    }
    if ((mod & (KMOD_CTRL | KMOD_ALT)) && sym >= SDLK_a && sym <= SDLK_z) {
        const char letter = char(sym);
        insert((mod & KMOD_SHIFT) ? char(letter - 'a' + 'A') : letter);
        dropNextText_ = true;
    }
}

void InputMapper::mapText(const SDL_TextInputEvent& text, std::vector<InputEvent>& out) {
    if (dropNextText_) {
        dropNextText_ = false;
        return;
    }
    // Only the first character counts; a first byte of 0x80 or more starts a non-ASCII character.
    const unsigned char first = static_cast<unsigned char>(text.text[0]);
    if (first == 0 || first >= 0x80) return;
    if (first == 0x7F) {
        out.push_back(InputEvent{InputEvent::Kind::DeleteBackward, 0, 0.f, 0.f, {}});
        return;
    }
    out.push_back(InputEvent{InputEvent::Kind::InsertText, 0, 0.f, 0.f, {char(first)}});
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
