// XSelectionReader: reads the text of the X CLIPBOARD selection from the program that holds it now.
//
// Speaks the selection protocol on an X connection of its own, so that no reply is ever taken by
// another reader or left waiting in someone else's queue: each read asks the current owner afresh,
// on a window of its own that goes with the read (a late answer to a read given up finds no one),
// takes the text whole or in INCR parts, and keeps at most a bounded number of bytes within a
// bounded time. While it waits it calls `whileWaiting`, so that this process's own window system
// connection can answer when it holds the selection itself. Main thread only (with whatever else
// talks to the display).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

struct _XDisplay;

namespace fw {

class XSelectionReader {
public:
    /// What a read gave.
    struct Reading {
        std::string text;  ///< UTF-8; "" when nobody holds the clipboard or it holds no text
        bool cut = false;  ///< the owner offered more than the bound: text is its beginning, whole characters
    };

    /// Connects to `display` (null: $DISPLAY); connected() tells whether that worked.
    XSelectionReader(const char* display, std::chrono::milliseconds longestWait, size_t longestText,
                     std::function<void()> whileWaiting);
    ~XSelectionReader();
    XSelectionReader(const XSelectionReader&) = delete;
    XSelectionReader& operator=(const XSelectionReader&) = delete;

    bool connected() const { return m_display != nullptr; }
    /// The clipboard's text now; nullopt when the owner did not hand it over within the time
    /// allowed, or broke the protocol, or there is no connection.
    std::optional<Reading> readClipboard();

private:
    _XDisplay* m_display = nullptr;
    std::chrono::milliseconds m_longestWait;
    size_t m_longestText;
    std::function<void()> m_whileWaiting;
};

}  // namespace fw
