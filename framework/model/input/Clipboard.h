// Clipboard: the text the user copies and pastes, shared with other programs where the window
// system offers that.
//
// The platform installs its own (the window system's) once a window exists; until then, and in tests
// that have no display, a clipboard of this process alone serves. Main thread only.
#pragma once

#include <string>

namespace fw {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    /// The clipboard's text, or "" when it holds none (or none that is text).
    virtual std::string text() = 0;
    /// Makes `text` the clipboard's content.
    virtual void setText(const std::string& text) = 0;

    /// The installed clipboard, else the process's own.
    static Clipboard* shared();
    /// Makes `clipboard` (not owned; null for the process's own) the shared one.
    static void install(Clipboard* clipboard);
};

}  // namespace fw
