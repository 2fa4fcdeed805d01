// InputEvent: one input for the framework, as InputMapper makes it from platform events.
#pragma once

#include <string>

namespace fw {

struct InputEvent {
    enum class Kind {
        TouchBegan,      ///< left button pressed: touchId, x, y
        TouchMoved,      ///< dragged with the left button held: touchId, x, y
        TouchEnded,      ///< left button released: touchId, x, y
        InsertText,      ///< text: one or more whole UTF-8 characters, never a control character
        DeleteBackward,  ///< Backspace or Delete
        Return,          ///< Return or the keypad's Enter
        Escape,          ///< the Escape key
        Up,              ///< the Up arrow
        Down,            ///< the Down arrow
        SelectAll,       ///< Ctrl+A
        Copy,            ///< Ctrl+C or Ctrl+Insert
        Cut,             ///< Ctrl+X
        Paste,           ///< Ctrl+V or Shift+Insert
        FocusNext,       ///< Tab
        FocusPrevious,   ///< Shift+Tab
        Wheel,           ///< the mouse wheel turned: x, y (the pointer), lines
        Quit,            ///< the window was closed
        StopAnimation,   ///< the window was minimised
        StartAnimation,  ///< the window was restored
        Redraw,          ///< the window was exposed, shown or resized: its contents must be drawn
    };

    Kind kind = Kind::Quit;
    int touchId = 0;
    /// Frame (drawable) pixels, origin top-left, y downwards: what CCEGLView's touch handlers take.
    float x = 0.f, y = 0.f;
    std::string text;
    /// Wheel notches, positive away from the user (whatever the system's "natural" setting).
    float lines = 0.f;
};

}  // namespace fw
