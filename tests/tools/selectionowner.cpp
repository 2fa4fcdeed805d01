// selectionowner: another program on the X display, for the clipboard's tests.
//
//   selectionowner [--incr BYTES] [--silent] [--endless] [--string-only] TEXT
//       owns CLIPBOARD with TEXT (its bytes as given, UTF-8) until another client takes it or the
//       display goes; says "selectionowner: owns CLIPBOARD" on standard output once it does.
//       --incr BYTES  a text longer than BYTES goes over in parts of BYTES (INCR), as programs do
//                     with large selections
//       --silent      never answers a request (a hung or hostile owner)
//       --endless     with --incr, never ends a transfer: the text's parts come round again and
//                     again (a hostile owner)
//       --string-only offers the text as Latin-1 STRING only (as old programs do); UTF8_STRING
//                     is refused
//   selectionowner --read
//       prints what CLIPBOARD holds as UTF8_STRING (no INCR) and exits: 0 when read, 1 when the
//       owner refused or none answered within 5 s, 2 when nobody owns it.
//
// Speaks the selection protocol with plain Xlib; main thread only.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

struct Options {
    std::string text;
    size_t incr = 0;  ///< 0: always whole
    bool silent = false;
    bool endless = false;
    bool stringOnly = false;
    bool read = false;
};

struct Atoms {
    Atom clipboard, utf8, targets, incr, timestamp, text, stamp;
};

/// One INCR transfer in progress: what remains for a requestor's property.
struct Transfer {
    Atom type = None;
    std::string whole;
    std::string rest;
    bool ended = false;  ///< the zero-length part has been written
};

// A requestor may vanish in the middle of a transfer; writes to its window then fail, which ends
// only that transfer.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The display going away (the test's server stopped) ends the program quietly.
int displayGone(Display*) {
    std::_Exit(0);
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: selectionowner [--incr BYTES] [--silent] [--endless] [--string-only] TEXT\n"
                 "       selectionowner --read\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    bool haveText = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--incr" && i + 1 < argc) {
            options.incr = std::strtoul(argv[++i], nullptr, 10);
            if (options.incr == 0) usage();
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--endless") {
            options.endless = true;
        } else if (arg == "--string-only") {
            options.stringOnly = true;
        } else if (arg == "--read") {
            options.read = true;
        } else if (!haveText && arg.rfind("--", 0) != 0) {
            options.text = arg;
            haveText = true;
        } else {
            usage();
        }
    }
    if (options.read == haveText) usage();
    return options;
}

/// UTF-8 as Latin-1, '?' for characters beyond it.
std::string latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

/// The next event within `ms` milliseconds; false when none came.
bool nextEvent(Display* display, XEvent& event, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!XPending(display)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
    XNextEvent(display, &event);
    return true;
}

int readClipboard(Display* display, Window window, const Atoms& atoms) {
    if (XGetSelectionOwner(display, atoms.clipboard) == None) return 2;
    XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.stamp, window, CurrentTime);
    XFlush(display);
    XEvent event;
    while (nextEvent(display, event, 5000)) {
        if (event.type != SelectionNotify) continue;
        if (event.xselection.property == None) return 1;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, atoms.stamp, 0, 0x1000000, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return 1;
        std::fwrite(data, 1, count, stdout);
        XFree(data);
        return type == atoms.utf8 ? 0 : 1;
    }
    return 1;
}

class Owner {
public:
    Owner(Display* display, Window window, const Atoms& atoms, Options options)
        : display_(display), window_(window), atoms_(atoms), options_(std::move(options)) {}

    /// Takes CLIPBOARD with a timestamp of the server's (as a selection owner must), says so and
    /// serves requests until another client takes it.
    int run() {
        XSelectInput(display_, window_, PropertyChangeMask);
        XChangeProperty(display_, window_, atoms_.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        do XNextEvent(display_, &event);
        while (event.type != PropertyNotify || event.xproperty.window != window_);
        acquired_ = event.xproperty.time;
        XSetSelectionOwner(display_, atoms_.clipboard, window_, acquired_);
        if (XGetSelectionOwner(display_, atoms_.clipboard) != window_) {
            std::fprintf(stderr, "selectionowner: could not take CLIPBOARD\n");
            return 1;
        }
        std::printf("selectionowner: owns CLIPBOARD\n");
        std::fflush(stdout);
        for (;;) {
            XNextEvent(display_, &event);
            switch (event.type) {
                case SelectionClear:
                    return 0;
                case SelectionRequest:
                    if (!options_.silent) answer(event.xselectionrequest);
                    break;
                case PropertyNotify:
                    if (event.xproperty.state == PropertyDelete)
                        nextPart(event.xproperty.window, event.xproperty.atom);
                    break;
                default:
                    break;
            }
        }
    }

private:
    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Obsolete clients name no property: the target's name is the property then.
        const Atom property = request.property == None ? request.target : request.property;
        reply.property = serve(request.requestor, property, request.target) ? property : None;
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    /// Writes the target to the requestor's property; false when it is not offered.
    bool serve(Window requestor, Atom property, Atom target) {
        if (target == atoms_.targets) {
            Atom offered[] = {atoms_.targets, atoms_.timestamp, XA_STRING, atoms_.utf8, atoms_.text};
            const int count = options_.stringOnly ? 3 : 5;
            XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), count);
            return true;
        }
        if (target == atoms_.timestamp) {
            long time = long(acquired_);
            XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&time), 1);
            return true;
        }
        Atom type = None;
        std::string bytes;
        if (target == XA_STRING || (options_.stringOnly && target == atoms_.text)) {
            type = XA_STRING;
            bytes = latin1(options_.text);
        } else if (!options_.stringOnly && (target == atoms_.utf8 || target == atoms_.text)) {
            type = atoms_.utf8;
            bytes = options_.text;
        } else {
            return false;
        }
        if (options_.incr > 0 && bytes.size() > options_.incr) {
            // The parts follow as the requestor deletes the property, each deletion asking for the
            // next; a zero-length part ends the transfer.
            XSelectInput(display_, requestor, PropertyChangeMask);
            long size = long(bytes.size());
            XChangeProperty(display_, requestor, property, atoms_.incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            transfers_[{requestor, property}] = Transfer{type, bytes, bytes, false};
            return true;
        }
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        return true;
    }

    void nextPart(Window requestor, Atom property) {
        auto found = transfers_.find({requestor, property});
        if (found == transfers_.end()) return;
        Transfer& transfer = found->second;
        if (transfer.ended) {
            transfers_.erase(found);
            XSelectInput(display_, requestor, NoEventMask);
            return;
        }
        if (transfer.rest.empty() && options_.endless) transfer.rest = transfer.whole;
        const size_t size = std::min(options_.incr, transfer.rest.size());
        XChangeProperty(display_, requestor, property, transfer.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(transfer.rest.data()), int(size));
        transfer.rest.erase(0, size);
        transfer.ended = size == 0;
        XFlush(display_);
    }

    Display* display_;
    Window window_;
    Atoms atoms_;
    Options options_;
    Time acquired_ = CurrentTime;
    std::map<std::pair<Window, Atom>, Transfer> transfers_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "selectionowner: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(displayGone);
    Atoms atoms{};
    atoms.clipboard = XInternAtom(display, "CLIPBOARD", False);
    atoms.utf8 = XInternAtom(display, "UTF8_STRING", False);
    atoms.targets = XInternAtom(display, "TARGETS", False);
    atoms.incr = XInternAtom(display, "INCR", False);
    atoms.timestamp = XInternAtom(display, "TIMESTAMP", False);
    atoms.text = XInternAtom(display, "TEXT", False);
    atoms.stamp = XInternAtom(display, "SELECTIONOWNER_PROPERTY", False);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const int code =
        options.read ? readClipboard(display, window, atoms) : Owner(display, window, atoms, options).run();
    XCloseDisplay(display);
    return code;
}
