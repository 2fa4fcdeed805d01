// AppServices: what the executable plugs into the shell at start-up.
//
// The shell makes screens and reaches the data-file manager and the firmware update only through
// ScreenTable and its service interfaces, so that it never links against the subsystems above it.
// install() fills them with the screens and services this build has. Main thread, before the
// application runs.
#pragma once

#include <string>

class AppServices {
public:
    /// Registers the screen creators, the graphs with the panel loader, the data-file manager as
    /// the file-manager service and the firmware update as the firmware service (pointed at the
    /// download store, reading the connected unit, rebooting it through the device link).
    static void install();
    /// The application ends: stops and joins the services' workers (the firmware update leaves
    /// nothing half-done on the unit). Main thread, after the run loop and before the device link
    /// stops, since a reboot still owed to the unit goes through it.
    static void shutdown();

    /// Sets the "Reboot" state variable of virtual device "Node" of the unit at `address` to
    /// "Yes", and keeps the unit's mirror of it: an application that ends right after waits in
    /// shutdown() (a few seconds at most) for the unit to take it. Called on the firmware upload's
    /// worker thread; the manager's lock serialises it with the GUI thread.
    static void sendReboot(std::string const& address);
};
