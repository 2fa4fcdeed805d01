#include "framework/platform/XSelectionReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <utility>

#include "framework/platform/SelectionTransfer.h"

namespace fw {

namespace {

using Clock = std::chrono::steady_clock;

// While this process may itself hold the selection, its own connection gets a turn this often.
constexpr std::chrono::milliseconds kTurn{5};

/// One read's window and its names, gone with the read: an owner's late answer to a read given up
/// then fails at the owner, and a transfer it still has in hand ends.
class ReadWindow {
public:
    explicit ReadWindow(Display* display) : display_(display) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                                InputOnly, CopyFromParent, CWEventMask, &attributes);
    }
    ~ReadWindow() {
        XDestroyWindow(display_, window_);
        XFlush(display_);
    }
    ReadWindow(const ReadWindow&) = delete;
    ReadWindow& operator=(const ReadWindow&) = delete;

    Window id() const { return window_; }

private:
    Display* display_;
    Window window_;
};

}  // namespace

XSelectionReader::XSelectionReader(const char* display, std::chrono::milliseconds longestWait,
                                   size_t longestText, std::function<void()> whileWaiting)
    : m_display(XOpenDisplay(display)),
      m_longestWait(longestWait),
      m_longestText(longestText),
      m_whileWaiting(std::move(whileWaiting)) {}

XSelectionReader::~XSelectionReader() {
    if (m_display) XCloseDisplay(m_display);
}

std::optional<XSelectionReader::Reading> XSelectionReader::readClipboard() {
    if (!m_display) return std::nullopt;
    Display* const display = m_display;
    const Clock::time_point deadline = Clock::now() + m_longestWait;

    char names[][16] = {"CLIPBOARD", "UTF8_STRING", "INCR", "RZ4_SELECTION"};
    char* nameList[] = {names[0], names[1], names[2], names[3]};
    Atom atoms[4] = {};
    XInternAtoms(display, nameList, 4, False, atoms);
    const Atom clipboard = atoms[0], property = atoms[3];

    if (XGetSelectionOwner(display, clipboard) == None) return Reading{};
    ReadWindow window(display);

    // Events of this connection until one matches; false at the deadline. Whatever else comes (the
    // notices of our own property changes, anything for a window of an earlier read) is dropped.
    XEvent event;
    auto waitFor = [&](auto matches) {
        for (;;) {
            // Asked at every event too: an owner that keeps our window busy must not keep us.
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return false;
            if (XPending(display) > 0) {
                XNextEvent(display, &event);
                if (event.xany.window == window.id() && matches(event)) return true;
                continue;
            }
            if (m_whileWaiting) m_whileWaiting();
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, int(std::min(left, m_whileWaiting ? kTurn : left).count()));
        }
    };
    auto readProperty = [&](size_t wanted) {
        SelectionTransfer::Property read;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Read and deleted in one: the deletion is what asks an INCR owner for its next part.
        if (XGetWindowProperty(display, window.id(), property, 0, long((wanted + 3) / 4), True,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success) {
            read.type = type;
            read.format = format;
            read.bytesAfter = after;
            if (data && format == 8) read.bytes.assign(reinterpret_cast<const char*>(data), count);
        }
        if (data) XFree(data);
        return read;
    };

    // Requests carry a time of the server's, not CurrentTime, as the protocol asks: the time of a
    // change to a property of our own window.
    XChangeProperty(display, window.id(), property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    if (!waitFor([&](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.atom == property; }))
        return std::nullopt;
    const Time time = event.xproperty.time;

    SelectionTransfer transfer({atoms[1], XA_STRING, atoms[2]}, m_longestText);
    while (!transfer.ended()) {
        if (transfer.state() == SelectionTransfer::State::Requesting) {
            const Atom target = transfer.target();
            XConvertSelection(display, clipboard, target, property, window.id(), time);
            const bool answered = waitFor([&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.selection == clipboard &&
                       e.xselection.target == target;
            });
            if (!answered) return std::nullopt;
            if (event.xselection.property == None)
                transfer.refused();
            else
                transfer.answered(readProperty(transfer.wanted()));
        } else {
            const bool stored = waitFor([&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            });
            if (!stored) return std::nullopt;
            transfer.partArrived(readProperty(transfer.wanted()));
        }
    }
    switch (transfer.state()) {
        case SelectionTransfer::State::Text:
            return Reading{transfer.text(), transfer.cut()};
        case SelectionTransfer::State::NoText:
            return Reading{};
        default:
            return std::nullopt;
    }
}

}  // namespace fw
