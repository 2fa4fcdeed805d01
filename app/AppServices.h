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
    /// How long an ending application waits for the unit to answer a reboot it still owes.
    static constexpr double REBOOT_ANSWER_SECONDS = 3.0;
    /// The most the whole shutdown takes, whatever the peers do: the firmware update's
    /// FirmwareUpdate::SHUTDOWN_SECONDS (6 s), the reboot's answer (3 s), and the device link's
    /// stop, which closes its sockets and joins threads that wait on no peer (well within 1 s).
    static constexpr double SHUTDOWN_SECONDS = 10.0;

    /// The application ends: stops and joins the services' workers (the firmware update leaves
    /// nothing half-done on the unit) and waits for a reboot still owed to be answered. Main
    /// thread, after the run loop and before the device link stops, since that reboot goes through
    /// it. Returns within FirmwareUpdate::SHUTDOWN_SECONDS + REBOOT_ANSWER_SECONDS.
    static void shutdown();

    /// Sets the "Reboot" state variable of virtual device "Node" of the unit at `address` to
    /// "Yes", and keeps the unit's mirror of it until the unit answered or its connection dropped
    /// (checked each frame): an application that ends before then waits in shutdown() (at most
    /// REBOOT_ANSWER_SECONDS) for it. Called on the firmware upload's worker thread; the manager's
    /// lock serialises it with the GUI thread.
    static void sendReboot(std::string const& address);
};
