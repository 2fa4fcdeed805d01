// UrlLauncher: opens a web address in the user's default browser.
//
// The desktop way is "xdg-open" with the address as its one argument: started from an argument
// vector (no shell sees the address), not waited for, its exit collected by a detached reaper so it
// leaves no zombie, and any failure ignored. Tests install their own launcher so no browser starts.
// GUI thread only (the reaper threads touch nothing but their child's exit status).
#pragma once

#include <functional>
#include <string>

class UrlLauncher {
public:
    using Launch = std::function<void(std::string const& url)>;

    /// Hands the address to the installed launcher (the desktop one unless replaced).
    static void open(std::string const& url);
    /// Replaces the launcher; an empty one restores the desktop launcher.
    static void setLauncher(Launch launch);

    /// The desktop launcher: starts "xdg-open" (found on PATH) with the address and returns at
    /// once; true when the process was started.
    static bool openWithDesktop(std::string const& url);
};
