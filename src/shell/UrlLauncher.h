// UrlLauncher: opens a web address in the user's default browser.
//
// The desktop way is "xdg-open" with the address as its one argument: started from an argument
// vector (no shell sees the address), with none of the application's descriptors beyond the
// standard three, not waited for, its exit collected by a detached reaper so it
// leaves no zombie. Whether the launcher could be started is reported, so the caller can say that no
// browser could be opened. Tests install their own launcher so no browser starts.
// GUI thread only (the reaper threads touch nothing but their child's exit status).
#pragma once

#include <functional>
#include <string>

class UrlLauncher {
public:
    /// Opens the address; false when nothing could be started to open it.
    using Launch = std::function<bool(std::string const& url)>;

    /// Hands the address to the installed launcher (the desktop one unless replaced); its answer.
    static bool open(std::string const& url);
    /// Replaces the launcher; an empty one restores the desktop launcher.
    static void setLauncher(Launch launch);

    /// The desktop launcher: starts "xdg-open" (found on PATH) with the address and returns at
    /// once; true when the process was started.
    static bool openWithDesktop(std::string const& url);
};
