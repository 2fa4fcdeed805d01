// FTPAction: one transfer of the data-file manager (FTPFileManager): a listing, an upload to the
// unit, a download from the unit or the download store, or a deletion on the unit or locally.
//
// The manager makes an action, fills its fields, runs it with start() one or more times (a retry
// is another start) and destroys it. A run is synchronous on the calling (GUI) thread, which keeps
// the window alive through TransferProgress meanwhile, and reports
// through exactly one of the callbacks it was given: `error` when the transfer failed, else
// `done`. Every action shares the one libcurl handle FTPAction::curl, which the manager makes and
// releases; each run resets that handle's options (keeping its open connections) before it sets
// its own, so nothing of an earlier run leaks into it.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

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

    /// Limits, in seconds, of every run; tests shorten them. A listing ends after `listingSeconds`
    /// in all. An upload, a download or a unit delete fails when connecting takes longer than
    /// `connectSeconds` or when no byte moves for `idleSeconds`; one that keeps moving has no limit.
    struct TimeLimits {
        long listingSeconds = 5;
        long connectSeconds = 10;
        long idleSeconds = 10;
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

    // --- libcurl callbacks (the action is the user pointer) ---
    /// Passes dlnow/dltotal, else ulnow/ultotal, else 0 to `progress` and to the window's
    /// TransferProgress; returns 0 (go on).
    static int _curlProgress(void* action, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                             curl_off_t ulnow);

    // --- Shared state ---
    /// The handle all actions share; null until the manager makes one.
    static CURL* curl;
    /// The limits every run applies.
    static TimeLimits timeLimits;

    // --- Fields ---
    std::string host;    ///< the unit's address when the action was made
    int port = 21;       ///< the unit's FTP port
    std::string login;   ///< "user:password" of the unit's FTP server
    std::thread thread;  ///< set only by _start() of the actions other than the listing
    std::function<void()> done;
    std::function<void(float)> progress;
    std::function<void()> error;
    int actionType = FTP_LISTING;  ///< an ActionType, set by each subclass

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
    /// The body of the downloads' write functions: appends size × count bytes to `data` and returns
    /// that count.
    static size_t appendReceived(std::vector<unsigned char>& data, char const* bytes, size_t size,
                                 size_t count);

    /// False for a name that could leave its folder or break an FTP command: empty, ".", "..", or
    /// holding "/", CR, LF or NUL.
    static bool nameIsSafe(std::string const& name);
    /// False for a folder name that could break an FTP command (CR, LF or NUL) or is empty.
    static bool folderIsSafe(std::string const& folder);

    /// Resets the shared handle and sets the options every FTP transfer to the unit shares: URL,
    /// port, FTP only, login, the progress function. False when libcurl refuses one.
    bool setUnitOptions(std::string const& url);
    /// Makes the shared handle afresh and sets the options of a request to the download store over
    /// HTTP: `url`, `write` with this action as its data, progress, redirects followed, verbose, and
    /// the user's proxy. False when no handle can be made or libcurl refuses an option.
    bool setStoreOptions(std::string const& url, curl_write_callback write);
    /// Sets the proxy options from the user's proxy settings; false when libcurl refuses one.
    static bool setProxyOptions();
    /// Sets the connect and idle limits of an upload, a download or a delete.
    static bool setTransferLimits();
    /// Replaces the shared handle with a fresh one; false when none can be made.
    static bool renewHandle();

    /// Writes `data` to root + folder + "/" + name through a temporary file that is renamed over
    /// the target, creating missing folders; false (and the old file untouched) on any failure.
    static bool writeLocalFile(std::string const& folder, std::string const& name, unsigned char const* data,
                               size_t size);
};
