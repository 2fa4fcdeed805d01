#include "presets/FirmwareUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/resources/CCFileUtils.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareReadBack.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/ProxySettings.h"
#include "shell/StoreProxy.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitFtp.h"

// The update list's reading is in FirmwareUpdateList.cpp, the image check in FirmwareImageCheck.cpp.
//
// Index
// - Jobs and reports
// - Transfer callbacks
// - Object and configuration
// - Phases and listeners
// - Check worker
// - Download worker
// - Upload worker

namespace {

const char* const kUpdateListContainer = "vexo-rz4-update";
const char* const kTestUpdateListContainer = "vexo-rz4-update-test";
const char* const kUpdateListName = "update.xml";
const char* const kLocalImageName = "updRz4Tar";
const char* const kUnitImageName = "updRZ4Tar";
const int kScreenAfterUpdate = 1;

/// The worker's farewell line, written when its phase ends, however it ends.
auto threadExitLine(const char* where) {
    return fw::ccScopeExit(
        [where] { diag::info(std::string("\n============ Thread Exit in ") + where + " ============\n"); });
}

void printFirmwarePhaseEnd() {
    diag::info("PHASE END ");
}

}  // namespace

// --- Jobs and reports ---

struct FirmwareUpdate::Job {
    FirmwareUpdate* owner;
    updatePhase phase;
    Unit unit;
    ProxySettings proxy;
    std::string storeUrl;
    unsigned int ftpPort;
    RebootSender reboot;
    double restartDelay;
    unsigned long long number = 0;  ///< counts the starts; cancel() stops every number up to its own
    long long imageSize = 0;        ///< size of the image being uploaded
    int lastPercent = 0;            ///< the percent last queued; only changes are, and 0 goes without saying
    bool readingBack = false;       ///< the upload reads the unit's image back
    bool quietReadBack = false;     ///< and queues no progress for it (the screen says the restart)
};

struct FirmwareUpdate::Report {
    enum Kind { Progress, Available, NetworkError, ReturnToStart, Step };
    Kind kind;
    int percent = 0;
    bool available = false;
    std::string imageUrl;  ///< Available: the image; NetworkError: what went wrong; Step: what it does
    bool atConnect = false;
    unsigned long long job = 0;  ///< the number of the job that queued it; 0 for start() itself
    bool upload = false;         ///< queued by an upload, which cancel() stops only before its first byte
};

// --- Transfers ---

struct FirmwareUpdate::Callbacks {
    /// Queues the percent of a download (of a known size) or of the upload when it changed.
    /// 100 is kept for the worker: it says that the phase ended well (the image passed its check,
    /// the unit answered that it has it), which the last byte moved does not. A check or a download
    /// that was cancelled stops here.
    static bool progress(Job& job, long long done, long long total) {
        // The application ends: an upload is cut too, and the transfer deletes what reached the unit.
        if (job.owner->isEnding()) return false;
        if (job.phase == PHASE_UPLOAD) {
            // Until its first byte goes an upload can be cancelled; its read-back has a stop of its
            // own (stopUnitCheck).
            if (!job.readingBack && !job.owner->commitUpload(job, done > 0)) return false;
            total = job.imageSize;
        } else if (job.owner->isCancelled(job)) {
            return false;
        }
        if (job.phase != PHASE_DOWNLOAD && job.phase != PHASE_UPLOAD) return true;
        if (total <= 0) return true;
        // 99 only once every byte is there: it then stands while the image is checked or the unit
        // answers.
        const double ceiling = done < total ? 98.0 : 99.0;
        int percent =
            static_cast<int>(std::min(std::max(100.0 * double(done) / double(total), 0.0), ceiling));
        if (percent != job.lastPercent) {
            job.lastPercent = percent;
            job.owner->queueFor(job, {Report::Progress, percent, false, {}});
        }
        return true;
    }

    /// The kind's limits (already shrunk by RZ4_TRANSFER_LIMITS) within the update's own connection
    /// and stall limits.
    static TransferLimits limitsFor(TransferLimits limits) {
        limits.connectSeconds = std::min(limits.connectSeconds, CONNECT_TIMEOUT_SECONDS);
        limits.stallSeconds = std::min(limits.stallSeconds, STALL_SECONDS);
        return limits;
    }

    /// Fetches `url` from the store (HTTP or HTTPS only, redirects included, since the image URL
    /// comes from the list) into `path` within `limits`; the file replaces the old one only when
    /// whole and, when there is a `check`, accepted by it. Empty on success, else what went wrong.
    static std::string fetch(Job& job, std::string const& url, std::string const& path, TransferLimits limits,
                             CurlTransfer::FileCheck check = {}) {
        auto transfer = CurlTransfer::store(nullptr, url, job.storeUrl, storeProxyFromSettings(job.proxy),
                                            limitsFor(limits));
        transfer->onProgress([&job](long long done, long long total) { return progress(job, done, total); });
        // Only a whole answer to the request is the file: a part (206), a choice of places (300) or
        // any other status that is no error is no list and no image.
        CurlTransfer* running = transfer.get();
        transfer->receiveToFile(path, 0644, [running, check](std::string const& received) {
            if (running->status() != 200) {
                return "the store answered with status " + std::to_string(running->status()) +
                       " instead of the file";
            }
            return check ? check(received) : std::string();
        });
        if (transfer->perform() == CurlTransfer::Outcome::TooLarge)
            return "the answer is larger than " + FirmwareImageCheck::sizeText(transfer->limits().maxBytes);
        return transfer->failureText();
    }
};

// --- Object and configuration ---

const char* const FirmwareUpdate::kNoConnectionText = "The update failed: no connection";
const char* const FirmwareUpdate::kCheckFailedText = "The check failed: ";
const char* const FirmwareUpdate::kUnreadableListText = "The update list is not readable";
const char* const FirmwareUpdate::kImageText = "The firmware did not download";
const char* const FirmwareUpdate::kInvalidImageText = "The firmware image is not valid: ";
const char* const FirmwareUpdate::kUnitRefusedText = "The unit refused the firmware";
const char* const FirmwareUpdate::kUploadFailedText = "The firmware did not reach the unit: ";
const char* const FirmwareUpdate::kNoImageUrlText = "No firmware update is known: check for one first";
const char* const FirmwareUpdate::kNotConfirmedText = "The unit was not restarted: ";
const char* const FirmwareUpdate::kCopyDiffersText =
    "its copy of the firmware does not match the image sent (another program may have written it at "
    "the same time)";
const char* const FirmwareUpdate::kReplacedText =
    "another image replaced the one sent (another program may have sent it at the same time)";
const char* const FirmwareUpdate::kNotAnsweredText = "the unit did not confirm the image: ";
const char* const FirmwareUpdate::kGoneText =
    "the image sent is no longer on the unit (another program may have removed it)";
const char* const FirmwareUpdate::kCopyRemovedText = ". The copy was removed from the unit.";
const char* const FirmwareUpdate::kCopyNotRemovedText = ". The copy could not be removed from the unit: ";
const char* const FirmwareUpdate::kShortCopyText =
    "its copy of the firmware is shorter than the image sent: it holds only ";
const char* const FirmwareUpdate::kReadBackCancelledText =
    "the check of the firmware on the unit was cancelled";
const char* const FirmwareUpdate::kRebootNotSentText = "the restart could not be asked for: ";
const char* const FirmwareUpdate::kCheckingUnitCopyText = "Checking the firmware on the unit";
const char* const FirmwareUpdate::kNoSessionText =
    "The firmware was not sent: the transfer library could not open a connection";

FirmwareUpdate* FirmwareUpdate::getInstance() {
    static FirmwareUpdate* instance = new FirmwareUpdate();
    return instance;
}

FirmwareUpdate::FirmwareUpdate() {
    // The library's global set-up is not safe against other threads, so it happens here, on the
    // GUI thread, before any worker exists.
    CurlTransfer::initLibrary();
    std::string writable = fw::CCFileUtils::sharedFileUtils()->getCachePath();
    _xmlPath = writable + kUpdateListName;
    _imagePath = writable + kLocalImageName;
}

FirmwareUpdate::~FirmwareUpdate() {
    waitForWorkers();
}

void FirmwareUpdate::setStoreUrl(std::string const& baseUrl) {
    _storeUrl = baseUrl;
    if (!_storeUrl.empty() && _storeUrl.back() != '/') _storeUrl += '/';
}

// --- Phases and listeners ---

void FirmwareUpdate::start(updatePhase phase) {
    unsigned long long number = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _phase = phase;
        number = ++_started;
        if (phase == PHASE_CHECK || phase == PHASE_CHECK_AT_CONNECT) _imageUrl.clear();
    }
    // A new check's answer replaces an offer of an earlier connection nobody has seen yet.
    if (phase == PHASE_CHECK || phase == PHASE_CHECK_AT_CONNECT) _heldOffer.reset();
    _stepText.clear();
    if (phase != PHASE_CHECK && phase != PHASE_CHECK_AT_CONNECT && phase != PHASE_DOWNLOAD &&
        phase != PHASE_UPLOAD) {
        return;
    }
    // Once the application ends, no worker may start that nobody joins.
    if (isEnding()) return;
    // Everything the worker reads from the GUI side is copied here, on the GUI thread.
    auto job = std::make_shared<Job>(Job{this, phase, _unitSource ? _unitSource() : Unit{},
                                         *ProxySettings::getInstance(), _storeUrl, _ftpPort, _rebootSender,
                                         _restartDelay, number});
    // The new worker owns its predecessor and joins it before it touches a file. The predecessor is
    // shared so that it comes back here, still joinable, when no thread can be made.
    auto previous = std::make_shared<std::thread>(std::move(_thread));
    try {
        _thread = std::thread([this, previous, job]() {
            if (previous->joinable()) previous->join();
            // Every way out of a phase reports, so the screen that follows it never waits for ever;
            // a phase cancelled by the screen reports nothing (the screen ended it already).
            try {
                switch (job->phase) {
                    case PHASE_UPLOAD:
                        runUpload(*job);
                        break;
                    case PHASE_DOWNLOAD:
                        runDownload(*job);
                        break;
                    default:
                        runCheck(*job);
                        break;
                }
            } catch (std::exception const& e) {
                diag::errorf("Firmware update failed: %s\n", PeerText::escaped(e.what()).c_str());
                queueNetworkError(*job, kNoConnectionText);
            } catch (...) {
                queueNetworkError(*job, kNoConnectionText);
            }
        });
    } catch (std::system_error const& e) {
        _thread = std::move(*previous);
        diag::errorf("Firmware update cannot start its worker: %s\n", PeerText::escaped(e.what()).c_str());
        queue({Report::NetworkError, 0, false, kNoConnectionText});
    }
}

void FirmwareUpdate::cancel() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cancelledThrough = _started;
    dropCancelledReportsLocked();
}

bool FirmwareUpdate::cancelUpload() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_phase != PHASE_UPLOAD || _committedUpload == _started) return false;
    _cancelledThrough = _started;
    dropCancelledReportsLocked();
    return true;
}

bool FirmwareUpdate::uploadCancellable() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_phase != PHASE_UPLOAD) return false;
    return (_committedUpload != _started && _cancelledThrough < _started) ||
           (_readBackJob == _started && !_readBackStopped);
}

void FirmwareUpdate::dropCancelledReportsLocked() {
    // What the stopped phases queued is no news any more: a late percent would read as a running
    // transfer, a late answer or error as the outcome of the next update. start()'s own reports
    // (job 0) belong to no phase.
    _reports.erase(std::remove_if(_reports.begin(), _reports.end(),
                                  [this](Report const& r) {
                                      return r.job != 0 && r.job <= _cancelledThrough &&
                                             !(r.upload && r.job == _committedUpload);
                                  }),
                   _reports.end());
}

bool FirmwareUpdate::isCancelled(Job const& job) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return isCancelledLocked(job);
}

bool FirmwareUpdate::isCancelledLocked(Job const& job) const {
    return job.number <= _cancelledThrough && !(job.phase == PHASE_UPLOAD && job.number == _committedUpload);
}

bool FirmwareUpdate::commitUpload(Job const& job, bool byteSent) {
    // One decision under the lock: a cancel either comes first and stops the upload, or finds it
    // under way and leaves it alone.
    std::lock_guard<std::mutex> lock(_mutex);
    if (isCancelledLocked(job)) return false;
    if (byteSent) _committedUpload = std::max(_committedUpload, job.number);
    return true;
}

void FirmwareUpdate::shutdown() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ending = true;
    }
    _endingAnnounced.notify_all();
    cancel();
    waitForWorkers();
}

void FirmwareUpdate::waitBeforeReboot(double seconds) {
    if (seconds <= 0) return;
    std::unique_lock<std::mutex> lock(_mutex);
    _endingAnnounced.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return _ending.load(); });
}

void FirmwareUpdate::waitForWorkers() {
    if (_thread.joinable()) _thread.join();
}

updatePhase FirmwareUpdate::getPhase() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _phase;
}

std::string FirmwareUpdate::getErrorText() const {
    return _errorText;
}

std::string FirmwareUpdate::getStepText() const {
    return _stepText;
}

std::string FirmwareUpdate::getImageUrl() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _imageUrl;
}

void FirmwareUpdate::addListener(FirmwareUpdateListener* listener) {
    if (!listener) return;
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
        _listeners.push_back(listener);
    }
}

void FirmwareUpdate::removeListener(FirmwareUpdateListener* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void FirmwareUpdate::queue(Report report) {
    std::lock_guard<std::mutex> lock(_mutex);
    _reports.push_back(std::move(report));
}

void FirmwareUpdate::queueFor(Job const& job, Report report) {
    report.job = job.number;
    report.upload = job.phase == PHASE_UPLOAD;
    std::lock_guard<std::mutex> lock(_mutex);
    if (isCancelledLocked(job)) return;
    _reports.push_back(std::move(report));
}

void FirmwareUpdate::queueNetworkError(Job const& job, std::string const& text) {
    queueFor(job, {Report::NetworkError, 0, false, text});
}

void FirmwareUpdate::deliverReports(Navigator& navigator) {
    std::deque<Report> reports;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        reports.swap(_reports);
    }
    // The check at connect may answer before the home screen listens (a fast store answers within
    // the frame that connects): its offer waits for the first listener instead of being lost.
    if (_heldOffer && !_listeners.empty()) {
        reports.push_front(std::move(*_heldOffer));
        _heldOffer.reset();
    }
    // This runs in the scene's update: a throwing listener must not end the frame or starve the
    // listeners after it.
    for (Report const& report : reports) {
        try {
            if (report.kind == Report::ReturnToStart) {
                navigator.requestScreen(kScreenAfterUpdate);
                navigator.lockMenuBar(false);
                continue;
            }
        } catch (std::exception const& e) {
            diag::errorf("Firmware update: the scene failed: %s\n", PeerText::escaped(e.what()).c_str());
            continue;
        }
        if (report.kind == Report::Available && report.atConnect && report.available && _listeners.empty()) {
            _heldOffer = std::make_unique<Report>(report);
            continue;
        }
        if (report.kind == Report::NetworkError) _errorText = report.imageUrl;
        if (report.kind == Report::Step) _stepText = report.imageUrl;
        // A listener may add or remove listeners while it is called; walk a copy and skip any that
        // is gone by the time its turn comes.
        std::vector<FirmwareUpdateListener*> snapshot = _listeners;
        for (FirmwareUpdateListener* listener : snapshot) {
            if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) continue;
            try {
                switch (report.kind) {
                    case Report::Progress:
                    case Report::Step:
                        listener->updateProgress(report.percent);
                        break;
                    case Report::Available:
                        listener->updateAvailable(report.available, report.imageUrl);
                        break;
                    default:
                        listener->networkError();
                        break;
                }
            } catch (std::exception const& e) {
                diag::errorf("Firmware update: a listener failed: %s\n", PeerText::escaped(e.what()).c_str());
            } catch (...) {
                diag::error("Firmware update: a listener failed");
            }
        }
    }
}

// --- Check worker ---

void FirmwareUpdate::runCheck(Job& job) {
    auto farewell = threadExitLine("Firmware Update");
    diag::info("VERSION CHECK PHASE STARTS ");
    if (job.storeUrl.empty()) {
        diag::error("No download store is configured");
        queueNetworkError(job, std::string(kCheckFailedText) + "no connection");
        printFirmwarePhaseEnd();
        return;
    }
    std::string url = job.storeUrl + (job.proxy.testMode ? kTestUpdateListContainer : kUpdateListContainer) +
                      "/" + kUpdateListName;
    std::string failure = Callbacks::fetch(job, url, _xmlPath, TransferLimits::updateList());
    if (!failure.empty()) {
        queueNetworkError(job, kCheckFailedText + failure);
        printFirmwarePhaseEnd();
        return;
    }
    firmwareVersion best;
    try {
        best = latestVersionFromXML(_xmlPath);
    } catch (std::exception const& e) {
        diag::infof("XML Error: %s\n", PeerText::escaped(e.what()).c_str());
        queueNetworkError(job, kUnreadableListText);
        printFirmwarePhaseEnd();
        return;
    }
    firmwareVersion unit(job.unit.softwareVersion);
    bool available = !best.imageUrl.empty() && best.isNewerThan(unit);
    if (available) {
        std::lock_guard<std::mutex> lock(_mutex);
        _imageUrl = best.imageUrl;
    }
    queueFor(job, {Report::Available, 0, available, available ? best.imageUrl : std::string(),
                   job.phase == PHASE_CHECK_AT_CONNECT});
    printFirmwarePhaseEnd();
}

// --- Download worker ---

namespace {

/// An image file held open: the bytes it holds stay those checked, whatever happens to its name.
std::shared_ptr<std::FILE> openFirmwareImage(std::string const& path) {
    // Held through the upload: a child the application starts meanwhile must not inherit it.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return nullptr;
    return std::shared_ptr<std::FILE>(file, [](std::FILE* f) { std::fclose(f); });
}

/// Where the unit's image is read back to, beside the local image in the cache.
const char* const kUnitCopySuffix = ".unit";
/// Whether an FTP name list holds `name` (a unit may give names with their folder).
bool listsName(std::string const& names, std::string const& name) {
    size_t begin = 0;
    while (begin < names.size()) {
        size_t end = names.find('\n', begin);
        if (end == std::string::npos) end = names.size();
        std::string line = names.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t slash = line.rfind('/');
        if ((slash == std::string::npos ? line : line.substr(slash + 1)) == name) return true;
        begin = end + 1;
    }
    return false;
}

/// What the unit answered that ended a transfer. A data connection the unit ended with 425 or 426
/// is what the library calls "Transferred a partial file", which is not what happened: the unit's
/// code is said instead.
std::string unitReply(CurlTransfer const& transfer) {
    const long status = transfer.status();
    if (transfer.outcome() == CurlTransfer::Outcome::Failed && (status == 425 || status == 426))
        return "the unit answered " + std::to_string(status);
    return transfer.failureText();
}

/// A size the unit gives (`verb` "gives") or lists (`verb` "lists") against the size sent.
std::string sizeContradiction(const char* verb, long long unitSize, long long sentSize) {
    return std::string("the unit ") + verb + " " + std::to_string(unitSize) +
           " bytes as its image's size, the image sent has " + std::to_string(sentSize);
}

/// The unit's reason in a transfer's failure text, without the words that say it refused.
std::string unitReason(std::string const& failure) {
    const std::string refused = "the unit refused: ";
    return failure.compare(0, refused.size(), refused) == 0 ? failure.substr(refused.size()) : failure;
}

/// True when the unit itself said no to the upload: a refusal, or a negative FTP reply (4xx, 5xx) that
/// ended it. A unit never reached, gone silent or out of time did not refuse anything, nor did one
/// whose data connection failed (425, 426).
bool unitRefusedFirmware(CurlTransfer const& transfer) {
    switch (transfer.outcome()) {
        case CurlTransfer::Outcome::Refused:
            return true;
        case CurlTransfer::Outcome::Failed:
            return CurlTransfer::isUnitRefusal(transfer.status());
        default:
            return false;
    }
}

}  // namespace

void FirmwareUpdate::runDownload(Job& job) {
    auto farewell = threadExitLine("Firmware Update");
    diag::info("DOWNLOAD PHASE STARTS ");
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _checkedImage.reset();
    }
    // Read only now: the check this download follows has ended, so its URL is in place.
    std::string url = getImageUrl();
    if (url.empty()) {
        // Nothing to fetch (the update button went straight to the download, or the check found
        // nothing): the screen that waits for the image must hear it.
        queueNetworkError(job, kNoImageUrlText);
        printFirmwarePhaseEnd();
        return;
    }
    // The received file is checked under its temporary name and kept open: the upload sends these
    // very bytes and need not read them through again.
    std::string refusal;
    std::shared_ptr<std::FILE> checked;
    auto check = [this, &job, &refusal, &checked](std::string const& received) {
        std::shared_ptr<std::FILE> file = openFirmwareImage(received);
        if (!file) return refusal = "cannot read the received file: " + std::string(std::strerror(errno));
        diag::info("Checking the firmware image");
        refusal = FirmwareImageCheck::problem(fileno(file.get()), TransferLimits::firmwareImage().maxBytes,
                                              [this, &job] { return isCancelled(job); });
        if (refusal == FirmwareImageCheck::kStoppedText) diag::info("The firmware image check was stopped");
        if (refusal.empty()) checked = std::move(file);
        return refusal;
    };
    std::string failure =
        Callbacks::fetch(job, url, _imagePath, TransferLimits::firmwareImage(), std::move(check));
    if (!failure.empty()) {
        // Half an image, or an error page, never reaches the unit: the transfer left no file, and an
        // older image would be no better.
        std::remove(_imagePath.c_str());
        if (isCancelled(job)) diag::info("The firmware download was cancelled");
        queueNetworkError(
            job, refusal.empty() ? std::string(kImageText) + ": " + failure : kInvalidImageText + refusal);
        printFirmwarePhaseEnd();
        return;
    }
    struct stat info {};
    if (!checked || ::fstat(fileno(checked.get()), &info) != 0) {
        diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
        queueNetworkError(job, kImageText);
        return;
    }
    diag::info("Size of " + _imagePath + " = " + std::to_string(info.st_size));
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _checkedImage = std::move(checked);
        _checkedImageSize = info.st_size;
    }
    // The image is whole and checked: only now is the download done. Without a known size the
    // progress function stayed silent, so this may be the only report.
    queueFor(job, {Report::Progress, 100, false, {}});
    printFirmwarePhaseEnd();
}

// --- Upload worker ---

void FirmwareUpdate::runUpload(Job& job) {
    auto farewell = threadExitLine("UtilitiesLayer");
    std::string url = "ftp://" + job.unit.address + "/" + kUnitImageName;
    diag::info("UPLOAD PHASE STARTS \nSource " + _imagePath + "\nDestination " + url);

    std::shared_ptr<std::FILE> image;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        image = std::move(_checkedImage);
        _checkedImage.reset();
        job.imageSize = _checkedImageSize;
    }
    if (!image) {
        // No download checked an image in this run (one put there some other way, or left by an
        // earlier run): the file opened is checked, and what is sent is read from the same open file.
        image = openFirmwareImage(_imagePath);
        struct stat info {};
        if (!image || ::fstat(fileno(image.get()), &info) != 0) {
            diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
            queueNetworkError(job, kImageText);
            return;
        }
        std::string refusal =
            FirmwareImageCheck::problem(fileno(image.get()), TransferLimits::firmwareImage().maxBytes,
                                        [this, &job] { return isCancelled(job); });
        if (!refusal.empty()) {
            queueNetworkError(job, kInvalidImageText + refusal);
            return;
        }
        job.imageSize = info.st_size;
    }
    if (std::fseek(image.get(), 0, SEEK_SET) != 0) {
        queueNetworkError(job, kImageText);
        return;
    }
    diag::info("Local file size: " + std::to_string(job.imageSize) + " bytes.\nPath = '" + _imagePath +
               "': ");
    // The application ended while this worker waited for the one before it: nothing was sent.
    if (isEnding()) return;

    // On a unit that renames, the image goes to a name of its own and is renamed to the unit's
    // name only when whole: a second copy updating the same unit never writes into this one's
    // file, and a cut upload leaves nothing under the name the unit flashes. A cut upload is
    // removed either way. Every command after it (the read-back, the size, a removal) goes on the
    // upload's session: a unit that takes one session per client turns a second one away, so
    // without a handle to keep the session on nothing is sent at all.
    CurlHandle const session = CurlHandle::make();
    if (!session) {
        diag::error("Firmware upload: no transfer handle");
        queueNetworkError(job, kNoSessionText);
        return;
    }
    auto transfer = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort),
                                       kUnitImageName, Callbacks::limitsFor(TransferLimits::firmwareImage()));
    transfer->sendFile(image.get(), job.imageSize);
    transfer->onProgress(
        [&job](long long done, long long total) { return Callbacks::progress(job, done, total); });
    if (transfer->perform() != CurlTransfer::Outcome::Done) {
        // The transfer has deleted what reached the unit, so no half image stays there.
        if (isEnding()) diag::info("The firmware upload was cut: the application ends");
        // Cancelled before its first byte went: the screen has ended the update already.
        if (isCancelled(job)) {
            diag::info("The firmware upload was cancelled");
            return;
        }
        // The unit keeps its firmware and its connection: no reboot, and the screen shows why. Only
        // a refusal of the unit is called one, with the unit's own reason; an unreachable or silent
        // unit is not.
        queueNetworkError(job, unitRefusedFirmware(*transfer) ? std::string(kUnitRefusedText) + ": " +
                                                                    unitReason(transfer->failureText())
                                                              : kUploadFailedText + transfer->failureText());
        return;
    }
    transfer.reset();
    // The unit has the image; a copy kept would only fill the cache. The file stays open for the
    // comparison with what the unit holds.
    std::remove(_imagePath.c_str());
    diag::info("0 response (success)");

    // Another copy may have written the unit's image at the same time (a plain unit mixes two
    // uploads into one file), or put its own in place since: the unit is rebooted only on the
    // bytes this one sent. The strongest answer the unit gives decides: its bytes read back, else
    // the size it gives, else its listing's entry; a weaker answer never undoes a stronger one.
    std::string why;
    Proof proof = Proof::ReadBack;
    UnitImage found = readBack(job, session, image.get(), why);
    if (found == UnitImage::Unknown) {
        proof = Proof::Size;
        found = sizeOnUnit(job, session, why);
    }
    // Neither its bytes nor its size: a refused RETR may also mean that the image is gone (another
    // program removed it), so only the unit's listing can still confirm it.
    if (found == UnitImage::Unknown) {
        proof = Proof::Listing;
        found = listedOnUnit(job, session, why);
    }
    if (found == UnitImage::Unknown) found = UnitImage::Unanswered;
    if (found != UnitImage::Same) {
        refuseReboot(job, session, found, why);
        return;
    }
    queueFor(job, {Report::Progress, 100, false, {}});
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _imageUrl.clear();
    }
    // The screen says that the unit restarts; it stays readable for a while before the reboot drops
    // the connection and the start screen replaces it. An application that ends meanwhile sends the
    // reboot at once: the screen said it, and the unit must not keep an image it never flashes.
    waitBeforeReboot(job.restartDelay);
    // The pause left room for another copy to replace the image: the unit is asked once more, and
    // the screen then says what it answered instead of the restart. The session that asked is
    // closed only after the reboot, so a unit slow to answer its QUIT never holds the reboot back.
    found = confirmBeforeReboot(job, session, proof, image.get(), why);
    image.reset();
    if (found != UnitImage::Same) {
        refuseReboot(job, session, found, why);
        return;
    }
    try {
        if (job.reboot) job.reboot(job.unit.address);
    } catch (std::exception const& e) {
        diag::errorf("Reboot request failed: %s\n", PeerText::escaped(e.what()).c_str());
        queueNetworkError(job,
                          kNotConfirmedText + std::string(kRebootNotSentText) + PeerText::escaped(e.what()));
        return;
    } catch (...) {
        diag::error("Reboot request failed");
        queueNetworkError(job, kNotConfirmedText + std::string(kRebootNotSentText) + "unknown failure");
        return;
    }
    // The unit comes back with other firmware: what was learnt of its FTP server is asked again.
    CurlTransfer::forgetUnit(job.unit.address, static_cast<long>(job.ftpPort));
    queueFor(job, {Report::ReturnToStart, 0, false, {}});
}

FirmwareUpdate::UnitImage FirmwareUpdate::confirmBeforeReboot(Job& job, CurlHandle const& session,
                                                              Proof proof, std::FILE* image,
                                                              std::string& why) {
    std::string said;
    UnitImage again = sizeOnUnit(job, session, said);
    if (again == UnitImage::Unknown) again = listedOnUnit(job, session, said);
    switch (again) {
        case UnitImage::Same:
            return UnitImage::Same;
        case UnitImage::Gone:
            why = said;
            return UnitImage::Gone;
        case UnitImage::OtherSize:
            break;
        default:
            // A refusal, or a reply that cannot be read, says nothing against what the unit showed.
            diag::infof("The unit says nothing more of its image (%s): what it showed before stands\n",
                        PeerText::escaped(said).c_str());
            return UnitImage::Same;
    }
    // A size against what was confirmed: only the bytes can tell whether the unit's size is wrong or
    // its image changed, and they are read again where the unit serves them and there is time.
    if (proof != Proof::ReadBack || isEnding()) {
        why = said;
        return UnitImage::OtherSize;
    }
    diag::errorf("The unit's size contradicts the image read back (%s): it is read back again\n",
                 PeerText::escaped(said).c_str());
    // The screen already says that the unit restarts: this reading shows no progress of its own.
    job.quietReadBack = true;
    UnitImage bytes = readBack(job, session, image, why);
    job.quietReadBack = false;
    if (bytes == UnitImage::Same) {
        diag::error("The unit's image is the one sent, whatever size the unit gives for it");
        return UnitImage::Same;
    }
    if (bytes == UnitImage::Unknown || bytes == UnitImage::Unanswered) {
        why = said;
        return UnitImage::OtherSize;
    }
    return bytes;
}

bool FirmwareUpdate::stopUnitCheck() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_phase != PHASE_UPLOAD || _readBackJob != _started || _readBackStopped) return false;
    _readBackStopped = true;
    return true;
}

bool FirmwareUpdate::readBackStopped() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _readBackStopped;
}

FirmwareUpdate::UnitImage FirmwareUpdate::readBack(Job& job, CurlHandle const& session, std::FILE* image,
                                                   std::string& why) {
    diag::info(kCheckingUnitCopyText);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _readBackJob = job.number;
        _readBackStopped = false;
    }
    job.readingBack = true;
    job.lastPercent = 0;
    if (!job.quietReadBack) queueFor(job, {Report::Step, 0, false, kCheckingUnitCopyText});
    // Within the image's own cap: another program's image, of any size an image may have, is told
    // from a mix.
    auto transfer = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort),
                                       kUnitImageName, Callbacks::limitsFor(TransferLimits::firmwareImage()));
    // Every byte the unit holds counts, not only as many as it declares.
    transfer->readToTheEnd();
    // What arrives is compared and dropped at each progress call, so the buffer holds only what
    // came since the last one.
    FirmwareReadBack copy(fileno(image), job.imageSize, _imagePath + kUnitCopySuffix);
    std::string arrived;
    transfer->receiveInto(arrived);
    transfer->onProgress([this, &job, &copy, &arrived](long long done, long long total) {
        copy.takeAll(arrived);
        if (readBackStopped()) return false;
        if (job.quietReadBack) return !isEnding();
        return Callbacks::progress(job, done, total);
    });
    const CurlTransfer::Outcome outcome = transfer->perform();
    copy.takeAll(arrived);
    job.readingBack = false;
    const bool stopped = readBackStopped();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _readBackJob = 0;
    }
    const std::string received =
        std::to_string(copy.received()) + " of the " + std::to_string(job.imageSize) + " bytes sent";
    if (!copy.matchesSoFar() || outcome == CurlTransfer::Outcome::TooLarge) {
        // The bytes that came are not the image sent, however the reading ended. Whose they are
        // shows only in them: another program's whole image stays its own, a mix is removed.
        const std::string problem =
            copy.localFailure().empty() && outcome != CurlTransfer::Outcome::TooLarge &&
                    !copy.copyPath().empty()
                ? FirmwareImageCheck::problemAt(copy.copyPath(), TransferLimits::firmwareImage().maxBytes,
                                                [this] { return isEnding() || readBackStopped(); })
                : std::string("not read whole");
        const bool wholeImage = problem.empty() && outcome == CurlTransfer::Outcome::Done;
        diag::errorf("The unit's image is not the one sent: %s%s\n",
                     outcome == CurlTransfer::Outcome::TooLarge
                         ? "it is larger than an image may be"
                         : ("it differs from byte " + std::to_string(copy.difference()) +
                            (copy.localFailure().empty() ? "" : " (" + copy.localFailure() + ")"))
                               .c_str(),
                     wholeImage ? " (another whole image)" : "");
        why = wholeImage ? kReplacedText : kCopyDiffersText;
        return wholeImage ? UnitImage::Replaced : UnitImage::Different;
    }
    if (stopped || isEnding()) {
        why = stopped ? kReadBackCancelledText : kNotAnsweredText + std::string("cancelled");
        return UnitImage::Unanswered;
    }
    if (copy.matchesWhole()) {
        // Every byte came and matched: that is the proof, whatever reply ended the reading (a 426
        // after the last byte). Whether more would have followed, the size asked before the reboot
        // tells.
        if (outcome != CurlTransfer::Outcome::Done)
            diag::infof("Every byte of the image came back and matches, though the reading ended so: %s\n",
                        PeerText::escaped(unitReply(*transfer)).c_str());
        return UnitImage::Same;
    }
    if (outcome == CurlTransfer::Outcome::Done) {
        // The unit holds the start of the image sent and no more: a cut copy, ours to remove.
        diag::errorf("The unit's image holds %s\n", received.c_str());
        why = kShortCopyText + received;
        return UnitImage::Different;
    }
    // A unit that will not serve the file (RETR refused for good, or not known) may still give
    // its size.
    if (copy.received() == 0 && transfer->status() >= 500 &&
        CurlTransfer::isUnitRefusal(transfer->status())) {
        diag::infof("The unit does not serve its image back: %s\n",
                    PeerText::escaped(transfer->failureText()).c_str());
        return UnitImage::Unknown;
    }
    why = kNotAnsweredText + unitReply(*transfer) +
          (copy.received() > 0 ? " after " + received : std::string());
    return UnitImage::Unanswered;
}

FirmwareUpdate::UnitImage FirmwareUpdate::sizeOnUnit(Job const& job, CurlHandle const& session,
                                                     std::string& why) const {
    // A command's limits (5 s in all): this also runs while the application ends.
    auto query = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort),
                                    kUnitImageName, TransferLimits::listing());
    query->askSizeOnly();
    // A refusal (550 may also be "not allowed") or a reply that cannot be read says nothing of the
    // image: the unit's listing is asked then.
    if (query->perform() != CurlTransfer::Outcome::Done) {
        why = kNotAnsweredText + unitReply(*query);
        return UnitImage::Unknown;
    }
    const long long unitSize = query->unitFileSize();
    if (unitSize < 0) {
        why = kNotAnsweredText + std::string(query->unitLacksCommand() ? "it gives no sizes"
                                                                       : "its size reply was not understood");
        return UnitImage::Unknown;
    }
    if (unitSize != job.imageSize) {
        // Whose it is cannot be told from its size: it is said as what it is.
        diag::errorf("The unit's image has %lld bytes, the image sent %lld\n", unitSize, job.imageSize);
        why = sizeContradiction("gives", unitSize, job.imageSize);
        return UnitImage::OtherSize;
    }
    return UnitImage::Same;
}

FirmwareUpdate::UnitImage FirmwareUpdate::listedOnUnit(Job const& job, CurlHandle const& session,
                                                       std::string& why) const {
    // The long listing (LIST, which every unit has) gives the size; a command's limits (5 s).
    std::string listing;
    auto query = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort), "",
                                    TransferLimits::listing());
    query->receiveListingInto(listing);
    const bool listed = query->perform() == CurlTransfer::Outcome::Done;
    // The library takes a refused listing (450) for an empty folder: that says nothing of the image.
    if (!listed || CurlTransfer::isUnitRefusal(query->status())) {
        const std::string failure = query->failureText();
        why = kNotAnsweredText + std::string("its folder could not be listed") +
              (failure.empty() ? " (" + std::to_string(query->status()) + ")" : ": " + failure);
        return UnitImage::Unknown;
    }
    const unitftp::Listed found = unitftp::findInListing(listing, kUnitImageName);
    if (!found.present) {
        // An empty listing may be the unit's way of not listing at all; one that shows other files
        // but not the image says it is gone.
        if (listing.find_first_not_of(" \t\r\n") == std::string::npos) {
            why = kNotAnsweredText + std::string("its folder's listing is empty");
            return UnitImage::Unknown;
        }
        diag::error("The unit's image is no longer listed on the unit");
        why = kGoneText;
        return UnitImage::Gone;
    }
    if (found.size < 0) {
        why = kNotAnsweredText + std::string("its listing gives no size");
        return UnitImage::Unknown;
    }
    if (found.size != job.imageSize) {
        diag::errorf("The unit lists its image with %lld bytes, the image sent has %lld\n", found.size,
                     job.imageSize);
        why = sizeContradiction("lists", found.size, job.imageSize);
        return UnitImage::OtherSize;
    }
    return UnitImage::Same;
}

void FirmwareUpdate::refuseReboot(Job const& job, CurlHandle const& session, UnitImage found,
                                  std::string const& why) {
    diag::errorf("No reboot is sent: %s\n", PeerText::escaped(why).c_str());
    // Another program's image is its own to confirm and reboot on: removing it could pull it from
    // under a unit that program has just rebooted.
    // An image that is gone leaves nothing to remove.
    // One of another size may be another program's as well: a size alone cannot tell.
    const std::string removed =
        found == UnitImage::Replaced || found == UnitImage::Gone || found == UnitImage::OtherSize
            ? std::string(".")
            : removeFromUnit(job, session);
    // The unit's reply may end its sentence where the removal's begins.
    std::string said = why;
    if (!said.empty() && said.back() == '.') said.pop_back();
    queueNetworkError(job, kNotConfirmedText + said + removed);
}

std::string FirmwareUpdate::removeFromUnit(Job const& job, CurlHandle const& session) const {
    // The unit may take an image it holds at its next power cycle: one that is not the image sent,
    // or is not confirmed, must not stay. A listing carries the delete (the engine's commands run
    // after a transfer); a command's limits keep it within the shutdown's bound.
    auto removal = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort), "",
                                      TransferLimits::listing());
    removal->listNamesOnly();
    removal->discardReceived();
    removal->commandAfter(std::string("DELE ") + kUnitImageName);
    const bool deleted = removal->perform() == CurlTransfer::Outcome::Done;
    // 550 may mean "no such file" as well as "not allowed", and a unit may answer before it is done:
    // only its listing says that the image is gone. An ending application has no time to ask.
    if (isEnding()) return deleted ? kCopyRemovedText : kCopyNotRemovedText + removal->failureText();
    std::string names;
    auto listing = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort), "",
                                      TransferLimits::listing());
    listing->listNamesOnly();
    listing->receiveListingInto(names);
    if (listing->perform() != CurlTransfer::Outcome::Done)
        return kCopyNotRemovedText + std::string("its folder could not be listed: ") + listing->failureText();
    if (!listsName(names, kUnitImageName)) return kCopyRemovedText;
    return kCopyNotRemovedText + (deleted ? std::string("it is still there") : removal->failureText());
}
