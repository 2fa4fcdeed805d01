// FirmwareUpdate: keeps the connected unit's firmware up to date, one phase at a time.
//
// A check (phases 1 and 2) reads the download store's update list for a firmware newer than the
// unit's, a download (3) stores the image over HTTP in the writable folder, and an upload (4) sends
// it to the unit by FTP, each within its TransferLimits. Only a 200 answer is taken as the list or
// the image. A list or an image that fails or is refused leaves no file; an image is checked once
// (FirmwareImageCheck, read through to its end as the archive it is) and the very bytes checked are
// sent: the download keeps the checked file open for the upload, and an upload without one checks
// the file it opened. On a unit that renames, the upload goes to a name of its own and is renamed
// to the unit's image name only when whole, so two copies of the application updating one unit
// never mix their images; a unit that does not gets it under its image name. The image is removed
// once the unit has it; after a successful upload, and a pause that leaves the screen's success
// text readable, the unit is asked for the size of its image and, only when that is the size sent
// (no other copy replaced it), or the unit has no command to give it (its answer to the whole
// upload is then all there is), to reboot, and the scene is sent back to the start screen. A failed
// upload, or an image the unit does not confirm, leaves the unit alone. Each failure is reported
// with a text that says what went wrong ("refused" only when the unit refused), and every phase
// ends with a report: 100 percent for a download or an upload only once it ended well (the percents
// before stop at 99), else a network error. cancel() stops a check or a download, the image check
// included, within a second; an upload, once its first byte is sent, runs to its end unless the
// application ends (shutdown()), which cuts it and deletes the partial image on the unit, all
// within 6 s (shutdown()).
// Every phase runs on a worker thread of its own that first waits for the one before it, so start()
// never blocks and phases never overlap. Workers only queue reports; deliverReports() hands them to
// the listeners on the GUI thread.
//
// One object per process (getInstance), created and driven on the GUI thread; the executable sets
// the store's address, the unit source and the reboot sender, sweeps the leftovers of an earlier
// run, and registers it as the shell's FirmwareService; it calls shutdown() before the device link
// stops. Tests make their own objects; the destructor waits for the workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/FirmwareService.h"

class CurlHandle;
class CurlTransfer;

/// A firmware version of the update list, with the image it comes from.
struct firmwareVersion {
    firmwareVersion() = default;
    /// Reads up to four numbers of the form "%d.%d.%d.%d"; numbers the text does not give stay 0,
    /// and a number past int is held at int's limit.
    explicit firmwareVersion(std::string const& text);

    /// Greater at the first of the four numbers that differ (signed comparison). Deliberately not
    /// "greater in any of the four", which would offer 1.4.2.0 to a unit on 1.5.0.0.
    bool isNewerThan(firmwareVersion const& other) const;

    int major = 0;
    int minor = 0;
    int patch = 0;
    int build = 0;
    std::string imageUrl;
};

class FirmwareUpdate : public FirmwareService {
public:
    /// The connected unit as a phase needs it, copied on the GUI thread when the phase starts.
    struct Unit {
        std::string address;          ///< host of the upload and of the reboot
        std::string softwareVersion;  ///< the version a check compares with
    };
    /// Gives the connected unit; called by start() on the GUI thread.
    using UnitSource = std::function<Unit()>;
    /// Sets the unit's "Reboot" state variable ("Node", text aspect) to "Yes"; called on the
    /// upload's worker thread with the address the upload was started for.
    using RebootSender = std::function<void(std::string const& unitAddress)>;

    static constexpr unsigned int FTP_PORT = 21;
    /// Limit for reaching a server; each transfer also keeps to its kind's TransferLimits (the
    /// update list: 1 MiB in 60 s; the image: 256 MiB in 30 min).
    static constexpr long CONNECT_TIMEOUT_SECONDS = 15;
    /// A transfer that moves no byte for this long is abandoned as a network error.
    static constexpr long STALL_SECONDS = 30;
    /// How long the success of an upload shows before the unit is asked to reboot.
    static constexpr double RESTART_DELAY_SECONDS = 4.0;

    // --- Failure texts (getErrorText) ---
    static const char* const kNoConnectionText;    ///< no worker, or no store configured
    static const char* const kCheckFailedText;     ///< followed by why the update list did not come
    static const char* const kUnreadableListText;  ///< the update list is no list
    static const char* const kImageText;           ///< the image did not download (or is gone)
    static const char* const kInvalidImageText;    ///< followed by why the image is refused
    static const char* const kUnitRefusedText;     ///< the unit's FTP server refused the image
    static const char* const kUploadFailedText;    ///< followed by why the image did not reach the unit
    static const char* const kNoImageUrlText;      ///< a download with no image known to fetch
    /// Followed by why no reboot was sent after the upload: the unit's image is not the one sent
    /// (another copy replaced it), or the unit did not confirm its size.
    static const char* const kNotConfirmedText;

    /// The process's object, created on first use on the GUI thread; never destroyed.
    static FirmwareUpdate* getInstance();

    /// Takes the list's and the image's local places from the framework's writable folder and
    /// sets up the transfer library (once per process).
    FirmwareUpdate();
    /// Waits for the workers to end.
    ~FirmwareUpdate() override;
    FirmwareUpdate(FirmwareUpdate const&) = delete;
    FirmwareUpdate& operator=(FirmwareUpdate const&) = delete;

    // --- Configuration (GUI thread; a phase takes what is set when it starts) ---
    /// The download store's base address; a missing final "/" is added. While it is empty a check
    /// reports a network error without any transfer.
    void setStoreUrl(std::string const& baseUrl);
    void setUnitSource(UnitSource source) { _unitSource = std::move(source); }
    void setRebootSender(RebootSender sender) { _rebootSender = std::move(sender); }
    /// The unit's FTP port; FTP_PORT unless a test points the upload elsewhere.
    void setFtpPort(unsigned int port) { _ftpPort = port; }
    /// The pause between a successful upload and the reboot, in seconds (tests make it 0).
    void setRestartDelay(double seconds) { _restartDelay = seconds; }

    // --- FirmwareService ---
    /// Records the phase; 1 and 2 clear the image URL and check, 3 downloads, 4 uploads, any
    /// other value starts nothing.
    void start(updatePhase phase) override;
    /// Stops every check and download started so far: its transfer ends within a second and
    /// nothing more of it is reported (what it queued and was not delivered is dropped). An upload
    /// is not stopped.
    void cancel() override;
    void addListener(FirmwareUpdateListener* listener) override;
    void removeListener(FirmwareUpdateListener* listener) override;
    /// A check at connect that finds an update and meets no listener keeps its offer for the
    /// first drain that has one, so the home screen shown after connecting still offers it.
    void deliverReports(Navigator& navigator) override;
    /// The text of the latest failure delivered; empty before one.
    std::string getErrorText() const override;

    /// The application ends: nothing is left half-done on the unit. A check or a download stops;
    /// an upload is cut and its partial image deleted on the unit; an upload the unit has taken
    /// sends its reboot at once instead of after the restart delay (its image confirmed first).
    /// Returns once every worker has ended, within 6 s whatever the peers do: a transfer sees the
    /// end within a second (its progress function is asked at least that often, the image check
    /// its stop hook as often), then a cut upload's delete or the confirmation before the reboot
    /// takes at most a unit command's 5 s. Later starts start nothing.
    void shutdown() override;
    /// Blocks until the latest worker, and so every earlier one, has ended (shutdown and tests).
    void waitForWorkers();

    // --- State (any thread) ---
    /// The phase of the latest start().
    updatePhase getPhase() const;
    /// The image URL of the latest check that found an update; empty after a successful upload.
    std::string getImageUrl() const override;
    /// writable folder + "update.xml", the local copy of the update list.
    std::string const& getXmlPath() const { return _xmlPath; }
    /// writable folder + "updRz4Tar", the local copy of the image.
    std::string const& getImagePath() const { return _imagePath; }

    // --- Update list ---
    /// The best revision of the list file: the greatest version among the "Revision"s that have
    /// both "Version" and "ImageUrl", with its own URL; 0.0.0.0 and "" when the maker's entry, the
    /// product or such a revision is missing. Throws the XML reader's exceptions (std::exception)
    /// for a file that is not well-formed, lacks "xml.config", or has a child of "config" without
    /// a "Name" (a comment counts) before the maker's entry.
    static firmwareVersion latestVersionFromXML(std::string const& path);

private:
    struct Job;        // what a worker copies when its phase starts
    struct Report;     // one queued report for the listeners or the scene
    struct Callbacks;  // the transfers: limits, progress and the fetch into a file

    void runCheck(Job& job);
    void runDownload(Job& job);
    void runUpload(Job& job);
    void queue(Report report);
    /// Queues a worker's report, unless its job was cancelled.
    void queueFor(Job const& job, Report report);
    void queueNetworkError(Job const& job, std::string const& text);
    bool isCancelled(Job const& job) const;
    bool isEnding() const { return _ending.load(); }
    /// Waits the pause before the reboot, or less when the application ends meanwhile.
    void waitBeforeReboot(double seconds);
    /// Why the unit's image is not the one the upload sent (its size as the unit gives it); empty
    /// when it is, or when the unit has no command to tell it (its 226 is then all there is).
    /// Asked on the upload's `session`, which the caller closes when it suits it.
    std::string unitImageProblem(Job const& job, CurlHandle const& session) const;

    std::string _xmlPath;
    std::string _imagePath;

    // GUI thread only.
    std::vector<FirmwareUpdateListener*> _listeners;  ///< in order of registration, each once
    std::thread _thread;                              ///< the worker of the latest phase started
    std::string _storeUrl;
    UnitSource _unitSource;
    RebootSender _rebootSender;
    unsigned int _ftpPort = FTP_PORT;
    double _restartDelay = RESTART_DELAY_SECONDS;
    std::string _errorText;
    std::unique_ptr<Report> _heldOffer;  ///< an offer of the check at connect, waiting for a listener

    // Shared with the workers, under _mutex.
    mutable std::mutex _mutex;
    updatePhase _phase = PHASE_NONE;
    unsigned long long _started = 0;           ///< the number of the latest start()
    unsigned long long _cancelledThrough = 0;  ///< starts up to this number are cancelled
    std::string _imageUrl;
    std::deque<Report> _reports;
    std::atomic<bool> _ending{false};          ///< shutdown() was called; set under _mutex
    std::condition_variable _endingAnnounced;  ///< wakes the pause before a reboot
    /// The image the latest download checked, open, for the upload that follows it; its size.
    std::shared_ptr<std::FILE> _checkedImage;
    long long _checkedImageSize = 0;
};
