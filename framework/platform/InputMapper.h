// InputMapper: turns SDL events into the framework's input, without touching SDL or a display.
//
// The left mouse button is one touch: press, drag and release become began, moved and ended, with a
// fresh id per press, at the pointer's position in drawable pixels. Keys: Backspace and Delete
// delete backward; Return (and the keypad's Enter), Escape, Up and Down are keys of their own; Tab and
// Shift+Tab move the focus; Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V (and Ctrl+Insert, Shift+Insert) are
// the editing commands; the other keys without text give nothing. Typed text comes from the window
// system's text events as UTF-8 and is inserted whole (a composed character, an input method's
// commit), with control characters and broken sequences left out, so a control character never
// becomes text.
// A key chord never types: while a key is held with Ctrl, the left Alt or Super (and no AltGr), the
// text events SDL sends for it (some systems send the plain letter) are dropped. AltGr types: X11
// reports it as the right Alt (or Mode), and the characters it makes ("€", "@" on many layouts)
// arrive as text events; only a text that is the key's own character (what a right Alt that is a
// plain Alt gives) is dropped as a chord's.
// A turn of the vertical mouse wheel (or a two-finger swipe) is a wheel input at the pointer, in
// notches away from the user; a horizontal turn gives nothing. Closing the window quits; minimising
// stops the animation and restoring starts it; exposing, showing or resizing it asks for a redraw.
// Used on the main thread that polls the events.
#pragma once

#include <string>
#include <vector>

#include <SDL2/SDL_events.h>

#include "framework/platform/InputEvent.h"

namespace fw {

class InputMapper {
public:
    InputMapper() = default;

    /// Appends to `out` the inputs `event` gives (often none).
    void map(const SDL_Event& event, std::vector<InputEvent>& out);

    /// Drawable pixels per window point (2 on a high-density screen); touches are reported in
    /// drawable pixels.
    void setPixelsPerPoint(float x, float y) {
        pixelsPerPointX_ = x;
        pixelsPerPointY_ = y;
    }

    /// True while the left button is held after a press that began a touch.
    bool touchActive() const { return touchActive_; }

private:
    void mapMouseButton(const SDL_MouseButtonEvent& button, std::vector<InputEvent>& out);
    void mapMouseMotion(const SDL_MouseMotionEvent& motion, std::vector<InputEvent>& out);
    void mapWheel(const SDL_MouseWheelEvent& wheel, std::vector<InputEvent>& out);
    void mapKeyDown(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out);
    void mapKeyUp(const SDL_KeyboardEvent& key);
    void mapText(const SDL_TextInputEvent& text, std::vector<InputEvent>& out);
    void mapWindow(const SDL_WindowEvent& window, std::vector<InputEvent>& out);
    InputEvent touch(InputEvent::Kind kind, int x, int y) const;

    float pixelsPerPointX_ = 1.f, pixelsPerPointY_ = 1.f;
    bool touchActive_ = false;
    int touchId_ = 0;
    int nextTouchId_ = 0;
    // What becomes of the text events of the key held last: SDL sends them after its press and before
    // its release.
    enum class TextFilter {
        None,   ///< a plain key: its text is typed
        Chord,  ///< held with Ctrl, the left Alt or Super: no text of it is typed
        AltGr,  ///< held with AltGr or the right Alt: typed unless it is the key's own character
    };
    TextFilter textFilter_ = TextFilter::None;
    SDL_Keycode filteredKey_ = SDLK_UNKNOWN;
};

}  // namespace fw
