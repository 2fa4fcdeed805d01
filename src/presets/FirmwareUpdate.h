// FirmwareUpdate: keeps the connected unit's firmware up to date, one phase at a time.
//
// A check (phases 1 and 2) reads the download store's update list for a firmware newer than the
// unit's, a download (3) stores the image over HTTP in the writable folder, and an upload (4) sends
// it to the unit by FTP, each within its TransferLimits. Only a 200 answer is taken as the list or
// the image. A list or an image that fails or is refused leaves no file, and takes no checked image
// away; an image is checked (FirmwareImageCheck, read through to its end as the archive it is) and
// the very bytes checked are sent: the download keeps the checked file open for the upload, and an
// upload without one checks the file it opened. The checked image stays in the cache, recorded
// with the URL it came from, until the unit was asked to reboot on it: the next try of the same
// update checks it again and sends it without fetching it. On a unit that renames, the upload goes to a name
// of its own and is renamed to the unit's image name only when whole; a unit that does not gets it under its
// image name. All of an upload's commands go on one session (a unit may take one session per client), so
// without a transfer handle nothing is sent. The unit is rebooted only on the very bytes sent, whatever
// another copy of the application wrote meanwhile: once the upload ended well, the unit's image is read back
// on the upload's session and compared with the image sent as it arrives, never held in memory (the screen
// says so, shows its progress and offers to stop it); a session the unit closes in place of its answer is
// followed by a new one that asks again. A unit that will not serve it (RETR refused for good) has only the
// size it gives to confirm it, and one that gives neither only its folder's listing, which must show the
// image at the size sent (a refused RETR may be an image another program removed). The strongest answer
// decides, and a weaker one (a size, a listing) never undoes a stronger one: after the pause that leaves the
// screen's success text readable, the size (else the listing) is asked once more, right before the reboot; a
// refusal or a reply that cannot be read changes nothing, and a size against the bytes read back has them
// read again. An image that is not the one sent, or that the unit does not confirm, is never rebooted on: the
// screen says why and the image is removed from the unit, unless it may be another program's (a whole image
// of its own, or one of another size), which is left to it, or is gone already, or its reading back never
// came (lost twice, with no refusal of the unit's), which removes nothing. An upload that sent every byte and
// then failed (the unit's answer lost, a rename's among them) asks the unit the same way: an image it holds
// whole is rebooted on, and otherwise the screen says what it holds, never that the image went whole, and
// removes only the start of the image sent. After a reboot the unit's abilities are asked afresh (its
// firmware was replaced), and the scene is sent back to the start screen. Each failure is reported with a
// text that says what went wrong
// ("refused", with the unit's own reason, only when the unit refused), and every phase ends with a
// report: 100 percent for a download or an upload only once it ended well (the percents before stop
// at 99), else a network error. cancel() stops a check or a download, the image check included,
// within a second, and cancelUpload() an upload that has not sent its first byte (connecting,
// logging in); once a byte went, the upload runs to its end unless the application ends
// (shutdown()), which cuts it and removes the image from the unit, all within 6 s. The read-back
// stops at stopUnitCheck() as at the end, and the image then goes from the unit.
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
    /// Followed by why an upload that sent every byte failed (the unit's answer lost, say), then by
    /// what the unit holds under the image's name: never said as an image that did not reach the
    /// unit, nor as one that reached it whole.
    static const char* const kSentUnconfirmedText;
    /// After a failed upload: the unit has no file under the image's name.
    static const char* const kNotOnUnitText;
    /// After a failed upload: the file under the image's name is not the image sent (an earlier one,
    /// or another program's), and stays.
    static const char* const kOtherFileText;
    /// Why: the unit's copy could not be read back (its connection lost, never answered): no
    /// refusal, so both copies stay (followed by what happened, then kCopyKeptText).
    static const char* const kUncheckedText;
    static const char* const kCopyKeptText;
    static const char* const kNoImageUrlText;  ///< a download with no image known to fetch
    /// Followed by why no reboot was sent after the upload: the unit's image is not the one sent
    /// (another copy replaced it), or the unit did not confirm it.
    static const char* const kNotConfirmedText;
    /// Why: the unit's image differs from the image sent and is no whole image (a mix of two).
    static const char* const kCopyDiffersText;
    /// Why: the unit holds another image than the one sent (another whole image, or one of another
    /// size); it is another program's, and stays.
    static const char* const kReplacedText;
    /// Why: the unit could not be asked for its image, or its answer was none.
    static const char* const kNotAnsweredText;
    /// Why: the unit's listing no longer shows the image (another program removed it).
    static const char* const kGoneText;
    /// After the why: what became of the unit's image, removed or not (followed by the reason).
    static const char* const kCopyRemovedText;
    static const char* const kCopyNotRemovedText;
    /// Why: the unit's copy is the start of the image sent and no more (followed by how much).
    static const char* const kShortCopyText;
    /// Why: the user stopped the reading back of the unit's image.
    static const char* const kReadBackCancelledText;
    /// Why: the reboot could not be asked for (followed by the reason).
    static const char* const kRebootNotSentText;
    /// The step of the upload that reads the unit's image back (getStepText()).
    static const char* const kCheckingUnitCopyText;
    /// Why an upload sent nothing: no transfer handle, so no session to keep its commands on.
    static const char* const kNoSessionText;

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
    /// is not stopped once its first byte went.
    void cancel() override;
    /// Stops the upload started last unless its first byte went: it ends within a second (a unit
    /// still asked whether it renames within that question's 5 s), leaves nothing on the unit and
    /// reports nothing. A byte that goes at the very moment is removed from the unit again.
    bool cancelUpload() override;
    bool uploadCancellable() const override;
    /// Stops the reading back of the unit's image under way: the upload then ends without a
    /// reboot, removes the image it sent and reports what it left on the unit as its failure.
    bool stopUnitCheck() override;
    void addListener(FirmwareUpdateListener* listener) override;
    void removeListener(FirmwareUpdateListener* listener) override;
    /// A check at connect that finds an update and meets no listener keeps its offer for the
    /// first drain that has one, so the home screen shown after connecting still offers it.
    void deliverReports(Navigator& navigator) override;
    /// The text of the latest failure delivered; empty before one.
    std::string getErrorText() const override;
    /// kCheckingUnitCopyText while the delivered reports say the unit's image is read back; empty
    /// from the next start().
    std::string getStepText() const override;

    /// The application ends: nothing is left half-done on the unit. A check or a download stops;
    /// an upload is cut and its partial image deleted on the unit, and so is one whose read-back is
    /// cut; an upload whose image was read back sends its reboot at once instead of after the
    /// restart delay (its size confirmed first). Returns once every worker has ended, within 6 s
    /// whatever the peers do: a transfer sees the end within a second (its progress function is
    /// asked at least that often, the image check and the comparison their stop hook as often),
    /// then a cut upload's delete, the removal of an image read back in part or the confirmation
    /// before the reboot takes at most a unit command's 5 s. Later starts start nothing.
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
    /// The download's end: the checked image, open, waits for the upload.
    void keepChecked(Job& job, std::shared_ptr<std::FILE> checked);
    void runUpload(Job& job);
    void queue(Report report);
    /// Queues a worker's report, unless its job was cancelled.
    void queueFor(Job const& job, Report report);
    void queueNetworkError(Job const& job, std::string const& text);
    /// True when cancel() or cancelUpload() stopped the job (an upload only before its first byte).
    bool isCancelled(Job const& job) const;
    bool isCancelledLocked(Job const& job) const;
    /// An upload's progress: records that its first byte went (`byteSent`), unless it was
    /// cancelled first; false when it was (the upload then stops).
    bool commitUpload(Job const& job, bool byteSent);
    /// Drops the queued reports of what is cancelled; _mutex is held.
    void dropCancelledReportsLocked();
    bool isEnding() const { return _ending.load(); }
    /// Waits the pause before the reboot, or less when the application ends meanwhile.
    void waitBeforeReboot(double seconds);
    /// How the unit's image compares with the image sent.
    enum class UnitImage {
        Same,          ///< confirmed: the bytes read back, else the size it gives, else its listing's
        Unknown,       ///< this answer says nothing (RETR or SIZE refused, a reply that does not read,
                       ///< an empty listing): a weaker one is asked, and none undoes a stronger one
        Different,     ///< not the image sent, and no whole image: a mix of two
        Short,         ///< the start of the image sent and no more: a cut copy of ours
        Replaced,      ///< its bytes are another whole image: another program's
        OtherSize,     ///< the unit gives or lists another size: whose it is cannot be told
        NotConfirmed,  ///< the unit gave no answer that confirms it (it refused the reading for now)
        Unchecked,     ///< its reading back never came whole, twice, with no refusal of the unit's
                       ///< (the connection lost, at its greeting or where an answer was due)
        CheckStopped,  ///< the user stopped the reading back, or the application ends
        Gone,          ///< the unit's listing shows other files, not the image
    };
    /// The answer that confirmed the image, strongest first.
    enum class Proof { ReadBack, Size, Listing };
    /// Reads the unit's image back on the upload's `session` into a file in the cache and compares
    /// it with the open `image` sent as its bytes arrive (FirmwareReadBack), showing its progress;
    /// stops when the application ends or at stopUnitCheck(). A copy that differs is checked as an
    /// image (FirmwareImageCheck) to tell another program's whole image from a mix. Every byte
    /// come and matching confirms it, whatever reply ended the reading. A unit that will not serve
    /// it (a 5xx to RETR before any byte) gives Unknown. A reading that ended with no word of the
    /// unit's against it (no refusal: the connection lost, at its greeting or where an answer was
    /// due) is followed by a second one on a new session; a second such ending gives Unchecked, which
    /// is no refusal either. `why` says what was found otherwise.
    UnitImage readBack(Job& job, CurlHandle const& session, std::FILE* image, std::string& why);
    /// One reading of readBack(); `unanswered` says that it ended with no word of the unit's against
    /// it (the connection lost, at its greeting or where an answer was due, or gone silent), and
    /// nothing that came differed.
    UnitImage readBackOnce(Job& job, CurlHandle const& session, std::FILE* image, std::string& why,
                           bool& unanswered);
    /// What the unit holds under the image's name: its bytes read back, else the size it gives, else
    /// its listing; `proof` says which answer decided.
    UnitImage unitHolds(Job& job, CurlHandle const& session, std::FILE* image, Proof& proof,
                        std::string& why);
    /// The unit's image by the size it gives for it, asked on `session` within a command's 5 s.
    UnitImage sizeOnUnit(Job const& job, CurlHandle const& session, std::string& why) const;
    /// The unit's image by its folder's listing on `session`, within a command's 5 s: Same only
    /// when it shows the image at the size sent; a listing that cannot be read confirms nothing.
    UnitImage listedOnUnit(Job const& job, CurlHandle const& session, std::string& why) const;
    /// Right before the reboot: the size the unit gives, else its listing. An answer that says
    /// nothing leaves the image confirmed by `proof`; another size is read back again where the
    /// bytes confirmed it (their answer decides), and said as it is otherwise.
    UnitImage confirmBeforeReboot(Job& job, CurlHandle const& session, Proof proof, std::FILE* image,
                                  std::string& why);
    bool readBackStopped() const;
    /// Removes the unit's image on `session`, judged not to stay by what was read of it, until the
    /// unit says it is gone (UnitCleanup::removeJudged); the text that tells the screen which.
    std::string removeFromUnit(Job const& job, CurlHandle const& session) const;
    /// Removes the unit's image found shorter than `image` where the judgement of a cut upload
    /// finds it ours (UnitCleanup::removeCut); the text that tells the screen what became of it.
    std::string removeCutFromUnit(Job const& job, CurlHandle const& session, std::FILE* image) const;
    /// No reboot: says why on the screen (kNotConfirmedText, `why`) and, unless it may be another
    /// program's (Replaced, OtherSize) or is gone (Gone), removes the unit's image (a Short one
    /// where it is ours by the bytes of `image`).
    void refuseReboot(Job const& job, CurlHandle const& session, std::FILE* image, UnitImage found,
                      std::string const& why);
    /// An upload that sent every byte and failed, whose image the unit does not hold whole: says
    /// the `failure`, what the unit holds, and what the upload left that the unit will not delete
    /// (`kept`, under the image's name where `keptIsImage`); removes only a cut copy of ours that the
    /// unit did not refuse to delete already.
    void refuseFailedUpload(Job const& job, CurlHandle const& session, std::FILE* image, UnitImage found,
                            std::string const& why, std::string const& failure, std::string const& kept,
                            bool keptIsImage);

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
    std::string _stepText;
    std::unique_ptr<Report> _heldOffer;  ///< an offer of the check at connect, waiting for a listener

    // Shared with the workers, under _mutex.
    mutable std::mutex _mutex;
    updatePhase _phase = PHASE_NONE;
    unsigned long long _started = 0;           ///< the number of the latest start()
    unsigned long long _cancelledThrough = 0;  ///< starts up to this number are cancelled
    /// The number of the latest upload that sent its first byte: cancel() no longer stops it.
    unsigned long long _committedUpload = 0;
    unsigned long long _readBackJob = 0;  ///< the upload whose image is read back now; 0: none
    bool _readBackStopped = false;        ///< stopUnitCheck() stopped that reading
    std::string _imageUrl;
    std::deque<Report> _reports;
    std::atomic<bool> _ending{false};          ///< shutdown() was called; set under _mutex
    std::condition_variable _endingAnnounced;  ///< wakes the pause before a reboot
    /// The image the latest download checked, open, for the upload that follows it; its size.
    std::shared_ptr<std::FILE> _checkedImage;
    long long _checkedImageSize = 0;
};
