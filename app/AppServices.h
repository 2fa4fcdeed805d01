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
    /// download store, reading the connected unit, rebooting it through the device link), and
    /// schedules the per-frame check that forgets a reboot once it is settled. RZ4_RESTART_DELAY
    /// in the environment (seconds, 0 to 3600) sets the pause before the reboot, for tests.
    static void install();
    /// Schedules the per-frame check that forgets a reboot once it is settled (install() does);
    /// once per process. A frame that owes no reboot takes no lock.
    static void watchReboots();
    /// How long an ending application waits for the unit to answer a reboot it still owes.
    static constexpr double REBOOT_ANSWER_SECONDS = 3.0;

    /// The application ends: stops and joins the services' workers (the firmware update leaves
    /// nothing half-done on the unit) and waits for a reboot still owed to be answered. Main
    /// thread, after the run loop and before the device link stops, since that reboot goes through
    /// it. Returns within 9 s whatever the peers do (FirmwareUpdate::shutdown's 6 s, then
    /// REBOOT_ANSWER_SECONDS); the device link's stop after it closes its sockets and joins threads
    /// that wait on no peer, so the whole shutdown ends within 10 s.
    static void shutdown();

    /// Sets the "Reboot" state variable of virtual device "Node" of the unit at `address` to
    /// "Yes", and keeps the unit's mirror of it until the unit answered or its connection dropped
    /// (checked each frame): an application that ends before then waits in shutdown() (at most
    /// REBOOT_ANSWER_SECONDS) for it. Called on the firmware upload's worker thread; the manager's
    /// lock serialises it with the GUI thread.
    static void sendReboot(std::string const& address);
};
