// TerminationSignals: SIGTERM, SIGINT and SIGHUP as a request to close the window.
//
// SIGHUP comes when the terminal the application was started from is closed. The signals' default
// action ends the process on the spot, in the middle of whatever it does (an upload to the unit
// among it). install() replaces it with a flag that EAGLView::pollInput turns into the
// Quit a closed window gives, so the application ends the way a close ends it, its workers stopped
// and joined. The handlers stay for the life of the process: a signal that comes while the
// application ends does not cut that short. SDL is kept from installing its own. install() on the
// main thread before the window opens; the flag may be set on any thread.
//
// SIGPIPE, whose default action also ends the process, is ignored from install() on: a peer that
// drops its connection (the unit mid-upload among them) makes the write fail with EPIPE, which the
// transfer reports, instead of ending the application before it can remove what it left there.
#pragma once

namespace fw {

class TerminationSignals {
public:
    /// Catches SIGTERM, SIGINT and SIGHUP and ignores SIGPIPE from now on; false when the system
    /// refused any (the default stays for that one).
    static bool install();
    /// True when a signal came since the last call, which clears it.
    static bool takeRequest();
};

}  // namespace fw
