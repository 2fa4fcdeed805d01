#include "presets/FirmwareUpdate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "framework/model/resources/CCFileUtils.h"
#include "presets/FirmwareUpdateWork.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/ProxySettings.h"

// The object, its phases and its listeners. Each phase's worker has a file of its own: the check in
// FirmwareUpdateCheck.cpp (the list's reading in FirmwareUpdateList.cpp), the download in
// FirmwareUpdateDownload.cpp, the upload and the reboot in FirmwareUpdateUpload.cpp, the judgement
// of the image the unit holds in FirmwareUpdateUnitImage.cpp; the image check is FirmwareImageCheck.
//
// Index
// - Object and configuration
// - Phases and listeners

namespace {

const char* const kLocalImageName = "updRz4Tar";
const int kScreenAfterUpdate = 1;

}  // namespace

// --- Object and configuration ---

const char* const FirmwareUpdate::kNoConnectionText = "The update failed: no connection";
const char* const FirmwareUpdate::kCheckFailedText = "The check failed: ";
const char* const FirmwareUpdate::kUnreadableListText = "The update list is not readable";
const char* const FirmwareUpdate::kImageText = "The firmware did not download";
const char* const FirmwareUpdate::kInvalidImageText = "The firmware image is not valid: ";
const char* const FirmwareUpdate::kUnitRefusedText = "The unit refused the firmware";
const char* const FirmwareUpdate::kUploadFailedText = "The firmware did not reach the unit: ";
const char* const FirmwareUpdate::kSentUnconfirmedText = "The firmware upload failed: ";
const char* const FirmwareUpdate::kNotOnUnitText = "the unit holds no file under the image's name";
const char* const FirmwareUpdate::kOtherFileText =
    "the unit holds another file under the image's name, which stays";
const char* const FirmwareUpdate::kUncheckedText = "the firmware on the unit could not be checked: ";
const char* const FirmwareUpdate::kCopyKeptText =
    ". Nothing was removed: the copy stays on the unit and the image is kept for the next try.";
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
    _xmlPath = writable + firmwareupdate::kUpdateListName;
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
