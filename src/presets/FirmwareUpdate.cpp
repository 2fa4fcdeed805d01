#include "presets/FirmwareUpdate.h"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/crc.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "formats/datafiles/RecordXml.h"
#include "framework/model/resources/CCFileUtils.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/ProxySettings.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"

// Index
// - firmwareVersion
// - Jobs and reports
// - Transfer callbacks
// - Object and configuration
// - Phases and listeners
// - Check worker
// - Download worker
// - Upload worker
// - Update list

namespace {

using boost::property_tree::ptree;

const char* const kListContainer = "vexo-rz4-update";
const char* const kTestListContainer = "vexo-rz4-update-test";
const char* const kListName = "update.xml";
const char* const kImageName = "updRz4Tar";
const char* const kUnitImageName = "updRZ4Tar";
const int kStartScreen = 1;

/// Runs a function when the scope ends, also when an exception leaves it.
template <class Fn>
class ScopeExit {
public:
    explicit ScopeExit(Fn fn) : _fn(std::move(fn)) {}
    ~ScopeExit() { _fn(); }
    ScopeExit(ScopeExit const&) = delete;
    ScopeExit& operator=(ScopeExit const&) = delete;

private:
    Fn _fn;
};

/// Finds among the children of `tree` the first element `name` whose attribute at `attribute`
/// equals `value`, and copies it into `out`.
bool getsubTree(ptree const& tree, ptree& out, std::string const& name, std::string const& attribute,
                std::string const& value) {
    for (auto const& child : tree) {
        if (child.first != name) continue;
        auto found = child.second.get_optional<std::string>(attribute);
        if (!found) continue;
        diag::info(*found);
        if (*found == value) {
            out = child.second;
            return true;
        }
    }
    return false;
}

void printPhaseEnd() {
    diag::info("PHASE END ");
}

}  // namespace

// --- firmwareVersion ---

firmwareVersion::firmwareVersion(std::string const& text) {
    // The "%d.%d.%d.%d" reading, without its undefined overflow: blanks before each number and a
    // sign are taken, and reading stops at the first thing that does not fit.
    int* fields[] = {&major, &minor, &patch, &build};
    size_t i = 0;
    size_t const n = text.size();
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= n || text[i] != '.') break;
            ++i;
        }
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i >= n || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
        long long value = 0;
        for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
        }
        *fields[k] =
            negative ? static_cast<int>(-value) : static_cast<int>(std::min<long long>(value, INT_MAX));
    }
}

bool firmwareVersion::isNewerThan(firmwareVersion const& other) const {
    return std::tie(major, minor, patch, build) >
           std::tie(other.major, other.minor, other.patch, other.build);
}

// --- Jobs and reports ---

struct FirmwareUpdate::Job {
    FirmwareUpdate* owner;
    updatePhase phase;
    Unit unit;
    ProxySettings proxy;
    std::string storeUrl;
    unsigned int ftpPort;
    long connectTimeout;
    long stallSeconds;
    RebootSender reboot;
    double restartDelay;
    unsigned long long number = 0;  ///< counts the starts; cancel() stops every number up to its own
    long long imageSize = 0;        ///< size of the image being uploaded
    int lastPercent = 0;            ///< the percent last queued; only changes are, and 0 goes without saying
};

struct FirmwareUpdate::Report {
    enum Kind { Progress, Available, NetworkError, ReturnToStart };
    Kind kind;
    int percent = 0;
    bool available = false;
    std::string imageUrl;  ///< Available: the image; NetworkError: what went wrong
    bool atConnect = false;
    unsigned long long job = 0;  ///< the number of the job that queued it; 0 for start() itself
    bool stoppable = false;      ///< queued by a check or a download, which cancel() stops
};

// --- Transfers ---

struct FirmwareUpdate::Callbacks {
    /// Queues the percent of a download (of a known size) or of the upload when it changed.
    /// 100 is kept for the worker: it says that the phase ended well (the image passed its check,
    /// the unit answered that it has it), which the last byte moved does not. A check or a download
    /// that was cancelled stops here.
    static bool progress(Job& job, long long done, long long total) {
        if (job.phase != PHASE_UPLOAD && job.owner->isCancelled(job)) return false;
        if (job.phase == PHASE_UPLOAD) total = job.imageSize;
        if (job.phase != PHASE_DOWNLOAD && job.phase != PHASE_UPLOAD) return true;
        if (total <= 0) return true;
        int percent = static_cast<int>(std::min(std::max(100.0 * double(done) / double(total), 0.0), 99.0));
        if (percent != job.lastPercent) {
            job.lastPercent = percent;
            job.owner->queueFor(job, {Report::Progress, percent, false, {}});
        }
        return true;
    }

    /// The kind's limits with the object's connection and stall limits (tests shorten them).
    static TransferLimits limitsFor(Job const& job, TransferLimits limits) {
        if (job.connectTimeout > 0 && job.connectTimeout < limits.connectSeconds) {
            limits.connectSeconds = job.connectTimeout;
        }
        if (job.stallSeconds > 0 && job.stallSeconds < limits.stallSeconds)
            limits.stallSeconds = job.stallSeconds;
        return limits;
    }

    /// Fetches `url` from the store (HTTP or HTTPS only, redirects included, since the image URL
    /// comes from the list) into `path` within `limits`; the file replaces the old one only when
    /// whole and, when there is a `check`, accepted by it. Empty on success, else what went wrong.
    static std::string fetch(Job& job, std::string const& url, std::string const& path, TransferLimits limits,
                             CurlTransfer::FileCheck check = {}) {
        CurlTransfer::StoreProxy proxy;
        proxy.enabled = job.proxy.proxyEnable;
        proxy.host = job.proxy.proxyIP;
        proxy.port = job.proxy.proxyPort;
        proxy.authenticate = job.proxy.proxyAuthentication;
        proxy.user = job.proxy.proxyUser;
        proxy.password = job.proxy.proxyPassword;
        auto transfer = CurlTransfer::store(nullptr, url, job.storeUrl, proxy, limitsFor(job, limits));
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
        transfer->perform();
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
const char* const FirmwareUpdate::kNoImageUrlText = "No firmware update is known: check for one first";

FirmwareUpdate* FirmwareUpdate::getInstance() {
    static FirmwareUpdate* instance = new FirmwareUpdate();
    return instance;
}

FirmwareUpdate::FirmwareUpdate() {
    // The library's global set-up is not safe against other threads, so it happens here, on the
    // GUI thread, before any worker exists.
    CurlTransfer::initLibrary();
    std::string writable = fw::CCFileUtils::sharedFileUtils()->getCachePath();
    _xmlPath = writable + kListName;
    _imagePath = writable + kImageName;
}

FirmwareUpdate::~FirmwareUpdate() {
    waitForWorkers();
}

void FirmwareUpdate::setStoreUrl(std::string const& baseUrl) {
    _storeUrl = baseUrl;
    if (!_storeUrl.empty() && _storeUrl.back() != '/') _storeUrl += '/';
}

void FirmwareUpdate::setTimeouts(long connectSeconds, long stallSeconds) {
    _connectTimeout = connectSeconds;
    _stallSeconds = stallSeconds;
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
    if (phase != PHASE_CHECK && phase != PHASE_CHECK_AT_CONNECT && phase != PHASE_DOWNLOAD &&
        phase != PHASE_UPLOAD) {
        return;
    }
    // Everything the worker reads from the GUI side is copied here, on the GUI thread.
    auto job = std::make_shared<Job>(Job{this, phase, _unitSource ? _unitSource() : Unit{},
                                         *ProxySettings::getInstance(), _storeUrl, _ftpPort, _connectTimeout,
                                         _stallSeconds, _rebootSender, _restartDelay, number});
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
                diag::errorf("Firmware update failed: %s\n", e.what());
                queueNetworkError(*job, kNoConnectionText);
            } catch (...) {
                queueNetworkError(*job, kNoConnectionText);
            }
        });
    } catch (std::system_error const& e) {
        _thread = std::move(*previous);
        diag::errorf("Firmware update cannot start its worker: %s\n", e.what());
        queue({Report::NetworkError, 0, false, kNoConnectionText});
    }
}

void FirmwareUpdate::cancel() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cancelledThrough = _started;
    // What the stopped phases queued is no news any more: a late percent would read as a running
    // transfer, a late answer or error as the outcome of the next update.
    _reports.erase(
        std::remove_if(_reports.begin(), _reports.end(),
                       [this](Report const& r) { return r.stoppable && r.job <= _cancelledThrough; }),
        _reports.end());
}

bool FirmwareUpdate::isCancelled(Job const& job) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return job.number <= _cancelledThrough;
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
    report.stoppable = job.phase != PHASE_UPLOAD;
    std::lock_guard<std::mutex> lock(_mutex);
    if (report.stoppable && job.number <= _cancelledThrough) return;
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
                navigator.requestScreen(kStartScreen);
                navigator.lockMenuBar(false);
                continue;
            }
        } catch (std::exception const& e) {
            diag::errorf("Firmware update: the scene failed: %s\n", e.what());
            continue;
        }
        if (report.kind == Report::Available && report.atConnect && report.available && _listeners.empty()) {
            _heldOffer = std::make_unique<Report>(report);
            continue;
        }
        if (report.kind == Report::NetworkError) _errorText = report.imageUrl;
        // A listener may add or remove listeners while it is called; walk a copy and skip any that
        // is gone by the time its turn comes.
        std::vector<FirmwareUpdateListener*> snapshot = _listeners;
        for (FirmwareUpdateListener* listener : snapshot) {
            if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) continue;
            try {
                switch (report.kind) {
                    case Report::Progress:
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
                diag::errorf("Firmware update: a listener failed: %s\n", e.what());
            } catch (...) {
                diag::error("Firmware update: a listener failed");
            }
        }
    }
}

// --- Check worker ---

void FirmwareUpdate::runCheck(Job& job) {
    ScopeExit exit([] { diag::info("\n============ Thread Exit in Firmware Update ============\n"); });
    diag::info("VERSION CHECK PHASE STARTS ");
    if (job.storeUrl.empty()) {
        diag::error("No download store is configured");
        queueNetworkError(job, std::string(kCheckFailedText) + "no connection");
        printPhaseEnd();
        return;
    }
    std::string url =
        job.storeUrl + (job.proxy.testMode ? kTestListContainer : kListContainer) + "/" + kListName;
    std::string failure = Callbacks::fetch(job, url, _xmlPath, TransferLimits::updateList());
    if (!failure.empty()) {
        queueNetworkError(job, kCheckFailedText + failure);
        printPhaseEnd();
        return;
    }
    firmwareVersion best;
    try {
        best = latestVersionFromXML(_xmlPath);
    } catch (std::exception const& e) {
        diag::infof("XML Error: %s\n", e.what());
        queueNetworkError(job, kUnreadableListText);
        printPhaseEnd();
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
    printPhaseEnd();
}

// --- Download worker ---

void FirmwareUpdate::runDownload(Job& job) {
    ScopeExit exit([] { diag::info("\n============ Thread Exit in Firmware Update ============\n"); });
    diag::info("DOWNLOAD PHASE STARTS ");
    // Read only now: the check this download follows has ended, so its URL is in place.
    std::string url = getImageUrl();
    if (url.empty()) {
        // Nothing to fetch (the update button went straight to the download, or the check found
        // nothing): the screen that waits for the image must hear it.
        queueNetworkError(job, kNoImageUrlText);
        printPhaseEnd();
        return;
    }
    std::string refusal;
    auto check = [&refusal](std::string const& received) {
        refusal = imageProblem(received, TransferLimits::firmwareImage().maxBytes);
        return refusal;
    };
    std::string failure = Callbacks::fetch(job, url, _imagePath, TransferLimits::firmwareImage(), check);
    if (!failure.empty()) {
        // Half an image, or an error page, never reaches the unit: the transfer left no file, and an
        // older image would be no better.
        std::remove(_imagePath.c_str());
        if (isCancelled(job)) diag::info("The firmware download was cancelled");
        queueNetworkError(
            job, refusal.empty() ? std::string(kImageText) + ": " + failure : kInvalidImageText + refusal);
        printPhaseEnd();
        return;
    }
    struct stat info {};
    if (::stat(_imagePath.c_str(), &info) != 0) {
        diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
        queueNetworkError(job, kImageText);
        return;
    }
    diag::info("Size of " + _imagePath + " = " + std::to_string(info.st_size));
    // The image is whole and checked: only now is the download done. Without a known size the
    // progress function stayed silent, so this may be the only report.
    queueFor(job, {Report::Progress, 100, false, {}});
    printPhaseEnd();
}

// --- Upload worker ---

void FirmwareUpdate::runUpload(Job& job) {
    ScopeExit exit([] { diag::info("\n============ Thread Exit in UtilitiesLayer ============\n"); });
    std::string url = "ftp://" + job.unit.address + "/" + kUnitImageName;
    diag::info("UPLOAD PHASE STARTS \nSource " + _imagePath + "\nDestination " + url);

    FILE* image = std::fopen(_imagePath.c_str(), "rb");
    struct stat info {};
    if (!image || ::fstat(fileno(image), &info) != 0) {
        diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
        if (image) std::fclose(image);
        queueNetworkError(job, kImageText);
        return;
    }
    // The image on disk is checked again: whatever lies there now is what would reach the unit.
    std::string refusal = imageProblem(_imagePath, TransferLimits::firmwareImage().maxBytes);
    if (!refusal.empty()) {
        std::fclose(image);
        queueNetworkError(job, kInvalidImageText + refusal);
        return;
    }
    ScopeExit closeImage([image] { std::fclose(image); });
    job.imageSize = info.st_size;
    diag::info("Local file size: " + std::to_string(job.imageSize) + " bytes.\nPath = '" + _imagePath +
               "': ");

    auto transfer = CurlTransfer::unit(nullptr, job.unit.address, static_cast<long>(job.ftpPort), kUnitImageName,
                                       Callbacks::limitsFor(job, TransferLimits::firmwareImage()));
    transfer->sendFile(image, job.imageSize);
    transfer->sendUnderTargetName();
    transfer->onProgress(
        [&job](long long done, long long total) { return Callbacks::progress(job, done, total); });
    if (transfer->perform() != CurlTransfer::Outcome::Done) {
        // The unit keeps its firmware and its connection: no reboot, and the screen shows why.
        queueNetworkError(job, kUnitRefusedText);
        return;
    }
    // The unit has the image; a copy kept would only fill the cache.
    std::remove(_imagePath.c_str());
    diag::info("0 response (success)");
    queueFor(job, {Report::Progress, 100, false, {}});
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _imageUrl.clear();
    }
    // The screen says that the unit restarts; it stays readable for a while before the reboot drops
    // the connection and the start screen replaces it.
    if (job.restartDelay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(job.restartDelay));
    try {
        if (job.reboot) job.reboot(job.unit.address);
    } catch (std::exception const& e) {
        diag::errorf("Reboot request failed: %s\n", e.what());
    } catch (...) {
        diag::error("Reboot request failed");
    }
    queueFor(job, {Report::ReturnToStart, 0, false, {}});
}

// --- Image check ---

namespace {

const size_t kTarBlock = 512;
const size_t kReadBlock = 64 * 1024;

/// One pass of libarchive over an image file: the three compressions an image may come in (and
/// none), and either the tar formats or the raw stream.
class ArchiveReader {
public:
    explicit ArchiveReader(bool asTar) : _archive(archive_read_new()) {
        if (!_archive) return;
        archive_read_support_filter_gzip(_archive);
        archive_read_support_filter_bzip2(_archive);
        archive_read_support_filter_xz(_archive);
        if (asTar) {
            archive_read_support_format_tar(_archive);
        } else {
            archive_read_support_format_raw(_archive);
        }
    }
    ~ArchiveReader() {
        if (_archive) archive_read_free(_archive);
    }
    ArchiveReader(ArchiveReader const&) = delete;
    ArchiveReader& operator=(ArchiveReader const&) = delete;

    archive* get() const { return _archive; }
    std::string error() const {
        char const* text = _archive ? archive_error_string(_archive) : nullptr;
        return text ? text : "the archive library failed";
    }
    /// Bytes taken so far from the unpacked stream, and from the file.
    unsigned long long unpacked() const {
        return static_cast<unsigned long long>(archive_filter_bytes(_archive, 0));
    }
    unsigned long long packed() const {
        return static_cast<unsigned long long>(archive_filter_bytes(_archive, -1));
    }
    /// The outermost compression; ARCHIVE_FILTER_NONE for a plain file.
    int compression() const { return archive_filter_code(_archive, archive_filter_count(_archive) - 2); }

private:
    archive* _archive;
};

std::string damaged(std::string const& why) {
    return "it is damaged: " + why;
}

std::string tooLarge(unsigned long long cap) {
    return "it unpacks to more than " + std::to_string(cap) + " bytes";
}

/// Walks the tar archive through: every header (libarchive checks each one's checksum), every
/// member's data with its padding, and the two zero blocks that end an archive, which libarchive
/// itself does not insist on. Sets `end` to where the archive ends in the unpacked stream.
std::string readTar(std::string const& path, unsigned long long cap, unsigned long long& end) {
    ArchiveReader reader(true);
    if (!reader.get()) return "the archive library failed";
    if (archive_read_open_filename(reader.get(), path.c_str(), kReadBlock) != ARCHIVE_OK) {
        std::string why = reader.error();
        if (why != "Unrecognized archive format") return damaged(why);
        // A compression libarchive recognised stays in its list: then only what it holds is no tar.
        return archive_filter_count(reader.get()) > 1 ? "what it holds is not a tar archive"
                                                      : "it is neither a tar archive nor a compressed one";
    }
    archive_entry* entry = nullptr;
    unsigned long long members = 0;
    unsigned long long lastDataEnd = 0;
    for (;;) {
        int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF) break;
        if (result != ARCHIVE_OK) return damaged(reader.error());
        ++members;
        void const* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        // Blocks, not archive_read_data: a sparse member's holes are not made into bytes.
        while ((result = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (reader.unpacked() > cap) return tooLarge(cap);
        }
        if (result != ARCHIVE_EOF) return damaged(reader.error());
        if (reader.unpacked() > cap) return tooLarge(cap);
        lastDataEnd = reader.unpacked();
    }
    if (members == 0) return "it holds no files";
    end = reader.unpacked();
    if (end < lastDataEnd + 2 * kTarBlock) return "it is cut short: the end of the archive is missing";
    return {};
}

/// Reads the whole stream through as libarchive unpacks it, so every compressed stream is read to
/// its own end. Nothing but zeros may follow the compressed data in the file, nor the archive's end
/// (`tarEnd`) in the unpacked stream. A gzip stream's own checksum and length,
/// which libarchive reads past without comparing, are compared here: the image must then be one
/// gzip member, as gzip writes it.
std::string readStream(std::string const& path, unsigned long long cap, unsigned long long tarEnd) {
    ArchiveReader reader(false);
    archive_entry* entry = nullptr;
    if (!reader.get() || archive_read_open_filename(reader.get(), path.c_str(), kReadBlock) != ARCHIVE_OK ||
        archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
        return damaged(reader.error());
    }
    // The file itself is one layer; more than one compression over it is no image anybody makes.
    if (archive_filter_count(reader.get()) > 2) return "it is compressed more than once";
    std::vector<char> buffer(kReadBlock);
    boost::crc_32_type crc;
    unsigned long long total = 0;
    for (;;) {
        la_ssize_t got = archive_read_data(reader.get(), buffer.data(), buffer.size());
        if (got < 0) return damaged(reader.error());
        if (got == 0) break;
        auto n = static_cast<size_t>(got);
        if (total + n > cap) return tooLarge(cap);
        crc.process_bytes(buffer.data(), n);
        for (size_t i = 0; i < n; ++i) {
            if (total + i >= tarEnd && buffer[i] != 0) return "it holds data after the end of the archive";
        }
        total += n;
    }
    // Writers may pad the compressed stream to a whole block with zeros; anything else after it is
    // no part of the image.
    unsigned long long const streamEnd = reader.packed();
    std::ifstream file(path, std::ios::binary);
    if (!file.seekg(static_cast<std::streamoff>(streamEnd))) return damaged("cannot read the file again");
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        auto got = static_cast<size_t>(file.gcount());
        if (std::any_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got),
                        [](char c) { return c != 0; }))
            return "it holds data after its compressed stream";
    }
    if (reader.compression() == ARCHIVE_FILTER_GZIP) {
        // The trailer: the CRC-32 and the length (modulo 2^32) of what was packed, little-endian.
        unsigned char trailer[8] = {};
        file.clear();
        if (streamEnd < sizeof trailer ||
            !file.seekg(static_cast<std::streamoff>(streamEnd - sizeof trailer)) ||
            !file.read(reinterpret_cast<char*>(trailer), sizeof trailer)) {
            return damaged("cannot read the gzip trailer");
        }
        auto word = [&trailer](size_t at) {
            return static_cast<uint32_t>(trailer[at]) | static_cast<uint32_t>(trailer[at + 1]) << 8 |
                   static_cast<uint32_t>(trailer[at + 2]) << 16 |
                   static_cast<uint32_t>(trailer[at + 3]) << 24;
        };
        if (word(0) != crc.checksum() || word(4) != static_cast<uint32_t>(total)) {
            return damaged("the gzip checksum does not match");
        }
    }
    return {};
}

}  // namespace

unsigned long long FirmwareUpdate::unpackedCap(unsigned long long fileSize) {
    unsigned long long byRatio =
        fileSize > kMaxUnpackedBytes / kUnpackRatio ? kMaxUnpackedBytes : fileSize * kUnpackRatio;
    return std::min(kMaxUnpackedBytes, std::max(kMinUnpackedCap, byRatio));
}

std::string FirmwareUpdate::imageProblem(std::string const& path, unsigned long long maxBytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    struct stat info {};
    if (!file || ::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::string reason = std::strerror(errno);
        if (file) std::fclose(file);
        return "cannot read " + path + ": " + reason;
    }
    std::fclose(file);
    auto size = static_cast<unsigned long long>(info.st_size);
    if (size == 0) return "the file is empty";
    if (size > maxBytes) return "the file is larger than " + std::to_string(maxBytes) + " bytes";
    // A bomb must not take time or memory without bound: what it unpacks to is capped.
    unsigned long long const cap = unpackedCap(size);
    unsigned long long tarEnd = 0;
    std::string problem = readTar(path, cap, tarEnd);
    if (problem.empty()) problem = readStream(path, cap, tarEnd);
    return problem;
}

// --- Update list ---

firmwareVersion FirmwareUpdate::latestVersionFromXML(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw boost::property_tree::xml_parser_error("cannot open file", path, 0);
    // Only a list within its transfer cap is read; a larger file was not fetched by us.
    unsigned long long const cap = TransferLimits::updateList().maxBytes;
    std::string text(static_cast<size_t>(cap) + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > cap) throw boost::property_tree::xml_parser_error("the list is too large", path, 0);
    // The list comes from the network; nesting no real list has would drive the recursive XML reader
    // off the worker's stack.
    if (!DataFiles::nestingWithin(text, DataFiles::kMaxXmlDepth)) {
        throw boost::property_tree::xml_parser_error("nesting too deep", path, 0);
    }
    std::istringstream stream(text);
    ptree document;
    boost::property_tree::read_xml(stream, document);
    ptree const& config = document.get_child("xml.config");
    ptree const* maker = nullptr;
    for (auto const& child : config) {
        // Every entry before the maker's must be named; a comment reads as a nameless entry.
        if (child.second.get<std::string>("<xmlattr>.Name") == "kov") {
            maker = &child.second;
            break;
        }
    }
    firmwareVersion best;
    ptree product;
    if (!maker || !getsubTree(*maker, product, "Product", "<xmlattr>.Name", "RZ4 Firmware")) return best;
    for (auto const& child : product) {
        if (child.first != "Revision") continue;
        auto version = child.second.get_optional<std::string>("<xmlattr>.Version");
        auto imageUrl = child.second.get_optional<std::string>("<xmlattr>.ImageUrl");
        // A revision without an image cannot be installed, so it never counts as the best.
        if (!version || !imageUrl || imageUrl->empty()) continue;
        diag::info(*imageUrl);
        firmwareVersion candidate(*version);
        candidate.imageUrl = *imageUrl;
        if (best.imageUrl.empty() || candidate.isNewerThan(best)) best = candidate;
    }
    return best;
}
