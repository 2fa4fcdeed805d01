// Clipboard: the text the user copies and pastes, shared with other programs where the window
// system offers that.
//
// The platform installs its own (the window system's) once a window exists; until then, and in tests
// that have no display, a clipboard of this process alone serves. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fw {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    /// The most of a text a read keeps, in bytes: far more than any field takes, so a text cut
    /// there still shows whether its first line is whole.
    static constexpr size_t kLongestText = 256 * 1024;

    /// What the clipboard holds now: "" when it holds nothing (or nothing that is text); of a text
    /// longer than kLongestText bytes, its whole lines within them (of a single line, its beginning,
    /// ending with a whole character). nullopt when it
    /// could not be read: the program holding it did not hand it over in time (a second or two
    /// at most) or broke the protocol.
    virtual std::optional<std::string> read() = 0;
    /// read()'s text, "" when the clipboard could not be read.
    std::string text() { return read().value_or(std::string()); }
    /// Makes `text` the clipboard's content.
    virtual void setText(const std::string& text) = 0;

    /// The installed clipboard, else the process's own.
    static Clipboard* shared();
    /// Makes `clipboard` (not owned; null for the process's own) the shared one.
    static void install(Clipboard* clipboard);
};

}  // namespace fw
