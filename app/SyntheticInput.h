// SyntheticInput: the touches, key presses and typed text a test script gives the application.
//
// Touches go to the GL view's touch handlers in window frame coordinates, as the platform layer
// hands on real ones; keys and text are queued as SDL events, which the run loop reads with the
// window system's own; the clipboard is the window system's, through SDL. Owned by the TestScript;
// main thread only, except that a delayed key press is queued from a thread of its own (SDL's event
// queue takes events from any thread).
#pragma once

#include <string>
#include <thread>

namespace fw {
class CCNode;
}

class SyntheticInput {
public:
    SyntheticInput() = default;
    /// Waits for a delayed key press still to come.
    ~SyntheticInput();
    SyntheticInput(SyntheticInput const&) = delete;
    SyntheticInput& operator=(SyntheticInput const&) = delete;

    // --- Touch ---
    /// A tap at view points (origin top-left, y down).
    void tap(float viewX, float viewY);
    /// A tap on the centre of the node's content rectangle.
    void tapNode(fw::CCNode& node);
    /// One frame of a drag from view point 1 to view point 2: the press, then `moves` moves (one a
    /// frame), then the release. True when the release has been sent.
    bool dragFrame(float x1, float y1, float x2, float y2, int moves);

    // --- Keys and text ---
    /// Whether `name` is a key a script can press: return, escape, tab, backspace, insert, delete, up, down
    /// or a letter a to z, after any of the modifiers ctrl, shift, alt, altgr and super, each with a '+'
    /// ("ctrl+a", "shift+tab").
    static bool namesKey(std::string const& name);
    /// A press and release of the key `name`, one namesKey accepts; a letter's press brings the text
    /// event of the plain letter (a capital with Shift), also in a chord, as some systems send it.
    static void pressKey(std::string const& name);
    /// That press, `seconds` from now, even while a transfer blocks the main thread.
    void pressKeyAfter(double seconds, std::string const& name);
    /// Queues UTF-8 text as the window system delivers it: text events of at most an event's
    /// capacity, each holding whole characters.
    static void type(std::string const& text);

    // --- Clipboard ---
    /// Puts text on the window system's clipboard, as another program's copy would.
    static void setClipboard(std::string const& text);
    /// What the window system's clipboard holds ("" for nothing or no text).
    static std::string clipboard();

    // --- Window ---
    /// What the window system sends when the user closes the window (its close button, the window
    /// manager's close).
    static void closeWindow();

private:
    /// View points (origin top-left, y down) to the window's frame coordinates.
    static void toFrame(float viewX, float viewY, float& x, float& y);

    int _touchId = 1000;
    int _dragMoves = -1;      ///< moves sent by the drag in progress; -1 before its press
    std::thread _delayedKey;  ///< sleeps, then queues a delayed press; joined before the next and at the end
};
