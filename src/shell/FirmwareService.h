// FirmwareService: the firmware update as the shell sees it.
//
// The presets subsystem implements it (FirmwareUpdate) and the executable registers that object
// with setInstance() at start-up, so the shell never links against a higher layer. Phases run on
// worker threads, which only queue their reports; the scene's per-frame update calls
// deliverReports() to hand them to the listeners on the GUI thread. Every member is for the GUI
// thread.
#pragma once

#include <string>

class FirmwareUpdateListener;

/// A phase of the firmware update, as given to FirmwareService::start.
enum updatePhase : int {
    PHASE_NONE = 0,              ///< nothing started yet
    PHASE_CHECK = 1,             ///< check the update list at the user's request
    PHASE_CHECK_AT_CONNECT = 2,  ///< check the update list after connecting to a unit
    PHASE_DOWNLOAD = 3,          ///< download the image found by the latest check
    PHASE_UPLOAD = 4,            ///< upload the image to the unit, then reboot it
};

class FirmwareService {
public:
    /// What the end of an upload asks of the scene: the start screen and a free menu bar. The scene
    /// passes itself (or an adapter) to deliverReports.
    class Navigator {
    public:
        /// Switch to the screen at the next update (1 is the start screen).
        virtual void requestScreen(int screenId) = 0;
        virtual void lockMenuBar(bool locked) = 0;

    protected:
        ~Navigator() = default;
    };

    virtual ~FirmwareService() = default;

    // --- Registration (executable, at start-up) ---
    /// The registered service, or nullptr when none is.
    static FirmwareService* getInstance();
    /// Registers the service the scene and the screens use; borrowed, never deleted here.
    static void setInstance(FirmwareService* service);

    // --- Phases ---
    /// Records the phase and starts its worker; returns at once. A value outside 1 to 4 starts
    /// nothing.
    virtual void start(updatePhase phase) = 0;
    /// Stops the check or the download under way, which then reports nothing more; an upload, once
    /// begun, is not stopped. Does nothing in a service that cannot stop.
    virtual void cancel() {}
    /// Stops the upload started last while none of its bytes has gone to the unit (it connects or
    /// logs in): true when it is stopped and reports nothing more, false once its first byte went
    /// (it then runs to its end) or in a service that cannot stop it.
    virtual bool cancelUpload() { return false; }
    /// True while cancelUpload() or stopUnitCheck() would stop the upload started last.
    virtual bool uploadCancellable() const { return false; }
    /// Stops the upload's reading back of the unit's image, under way: true when one was. The
    /// upload then reboots nothing and reports, as its failure, what it left on the unit.
    virtual bool stopUnitCheck() { return false; }
    /// The application ends: the update leaves nothing half-done on the unit (a check or a
    /// download stops, a partial upload is removed, a unit that took its image is rebooted) and
    /// every worker has ended when this returns, within the limits of its transfers. Does nothing
    /// in a service without workers.
    virtual void shutdown() {}
    /// The image URL of the latest check that found an update; empty when none is known.
    virtual std::string getImageUrl() const { return {}; }
    /// What the latest failure delivered to the listeners was, as the screen shows it; empty when
    /// the service does not say.
    virtual std::string getErrorText() const { return {}; }
    /// What the phase under way does where the screen's text for the phase says too little (the
    /// upload reading the unit's copy back), as of the reports delivered; empty otherwise.
    virtual std::string getStepText() const { return {}; }

    // --- Listeners ---
    /// Appends the listener unless it is registered already.
    virtual void addListener(FirmwareUpdateListener* listener) = 0;
    /// Removes the listener; once removed it is never called again.
    virtual void removeListener(FirmwareUpdateListener* listener) = 0;

    // --- Reports ---
    /// Hands every queued report, oldest first, to the listeners in order of registration; the
    /// end of an upload goes to the navigator.
    virtual void deliverReports(Navigator& navigator) = 0;
};
