// FTPAction: one transfer of the data-file manager (FTPFileManager): a listing, an upload to the
// unit, a download from the unit or the download store, or a deletion on the unit or locally.
//
// The manager makes an action, fills its fields, runs it with start() one or more times (a retry
// is another start) and destroys it. A run is synchronous on the calling (GUI) thread, which keeps
// the window alive through TransferProgress meanwhile, and reports
// through exactly one of the callbacks it was given: `error` when the transfer failed, else
// `done`. Every transfer runs through CurlTransfer with its kind's TransferLimits (a data file, or a
// listing; tests shrink them with RZ4_TRANSFER_LIMITS), so each is capped in size and time and can
// be stopped from the progress band; the
// last run's outcome and failure text stay readable. Every action shares the one libcurl handle
// FTPAction::curl, which the manager makes and releases; each run resets that handle's options
// (keeping its open connections) before it sets its own, so nothing of an earlier run leaks into it.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"

class FTPAction {
public:
    /// Kinds of action, as `actionType` holds them.
    enum ActionType : int {
        CLOUD_DOWNLOAD = 0,
        FTP_LISTING = 1,
        FTP_UPLOAD = 2,
        FTP_DOWNLOAD = 3,
        FTP_DELETE = 4,
    };

    /// Addresses the unit connected now (ControlServices::_deviceDefinition) on its FTP port
    /// (ControlServices::unitFtpPort) with the unit's fixed login; the callbacks are empty.
    FTPAction();
    virtual ~FTPAction();
    FTPAction(FTPAction const&) = delete;
    FTPAction& operator=(FTPAction const&) = delete;

    // --- Running ---
    /// Stores the callbacks (replacing those of an earlier run) and runs the transfer once on the
    /// calling thread; returns when it has ended. Any callback may be empty.
    void start(std::function<void()> done, std::function<void(float)> progress, std::function<void()> error);
    /// Runs the transfer once and calls `error` on failure, `done` on success.
    virtual void _perform() = 0;
    /// The file or folder a run moves, as the window shows it while the run blocks.
    virtual std::string progressName() const { return {}; }
    /// Runs _perform() on a thread of the action's own and returns that thread. Unused: two runs on
    /// the shared handle must never overlap, so the manager runs actions through start() only.
    virtual std::thread& _start() = 0;

    /// The progress function of every run: passes done/total (0 when the total is unknown) to
    /// `progress` and to the window's TransferProgress; false when the user asked to stop.
    bool reportProgress(long long done, long long total);

    // --- Shared state ---
    /// The handle all actions share; empty until the manager makes one.
    static CurlHandle curl;

    // --- Fields ---
    std::string host;    ///< the unit's address when the action was made
    int port = 21;       ///< the unit's FTP port
    std::string login;   ///< "user:password" of the unit's FTP server
    std::thread thread;  ///< set only by _start() of the actions other than the listing
    std::function<void()> done;
    std::function<void(float)> progress;
    std::function<void()> error;
    int actionType = FTP_LISTING;  ///< an ActionType, set by each subclass
    /// How the last run ended, and what went wrong when it failed ("cannot write PATH: ...",
    /// "HTTP error 404", ...; empty after success).
    CurlTransfer::Outcome outcome = CurlTransfer::Outcome::Done;
    std::string failureText;
    long status = 0;  ///< the peer's last reply code (FTP) or status (HTTP) of the last run; 0: none

protected:
    /// Calls `done` or `error` when set.
    void reportDone();
    void reportError();
    /// Waits for the thread of _start(); subclasses call it first in their destructors, before the
    /// members that _perform() uses are gone.
    static void joinThread(std::thread& worker);
    /// The body of every _start(): waits for `worker`, then runs _perform() on a new thread moved
    /// into it, and returns it.
    std::thread& launch(std::thread& worker);
    /// False for a name that could leave its folder or break an FTP command: empty, ".", "..", or
    /// holding "/", CR, LF or NUL.
    static bool nameIsSafe(std::string const& name);
    /// False for a folder name that could break an FTP command (CR, LF or NUL) or is empty.
    static bool folderIsSafe(std::string const& folder);

    /// A transfer with the unit of "/" + `path` on the shared handle (reset, keeping its
    /// connections), within `limits`, reporting through reportProgress.
    std::unique_ptr<CurlTransfer> unitTransfer(std::string const& path, TransferLimits const& limits);
    /// A request to the download store on a fresh shared handle, through the user's proxy, within
    /// `limits`, reporting through reportProgress.
    std::unique_ptr<CurlTransfer> storeTransfer(std::string const& url, TransferLimits const& limits);
    /// Performs `transfer`; records its outcome and failure text. True on success.
    bool run(CurlTransfer& transfer);
    /// Records a failure that happened before or after a transfer.
    void failWith(std::string text);
    /// Replaces the shared handle with a fresh one; false when none can be made.
    static bool renewHandle();

    /// Runs `transfer` into root + folder + "/" + name, creating missing folders: the file lands
    /// under a temporary name and replaces the target only when whole and a data file of that
    /// name ("not a data file: NAME" otherwise, the old file untouched). True on success.
    bool receiveDataFile(CurlTransfer& transfer, std::string const& folder, std::string const& name);
    /// True when the file at `path` is a data file called `name` (WizardInfo::checkData).
    static bool isDataFile(std::string const& path, std::string const& name);
};
