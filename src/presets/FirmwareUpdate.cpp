#include "presets/FirmwareUpdate.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>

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
    long long imageSize = 0;  ///< size of the image being uploaded
    int lastPercent = 0;      ///< the percent last queued; only changes are, and 0 goes without saying
};

struct FirmwareUpdate::Report {
    enum Kind { Progress, Available, NetworkError, ReturnToStart };
    Kind kind;
    int percent = 0;
    bool available = false;
    std::string imageUrl;  ///< Available: the image; NetworkError: what went wrong
    bool atConnect = false;
};

// --- Transfers ---

struct FirmwareUpdate::Callbacks {
    /// Queues the percent of a download (of a known size) or of the upload when it changed.
    static bool progress(Job& job, long long done, long long total) {
        if (job.phase == PHASE_UPLOAD) total = job.imageSize;
        if (job.phase != PHASE_DOWNLOAD && job.phase != PHASE_UPLOAD) return true;
        if (total <= 0) return true;
        int percent = static_cast<int>(std::min(std::max(100.0 * double(done) / double(total), 0.0), 100.0));
        if (percent != job.lastPercent) {
            job.lastPercent = percent;
            job.owner->queue({Report::Progress, percent, false, {}});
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
        transfer->receiveToFile(path, 0644, std::move(check));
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
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _phase = phase;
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
                                         _stallSeconds, _rebootSender, _restartDelay});
    // The new worker owns its predecessor and joins it before it touches a file. The predecessor is
    // shared so that it comes back here, still joinable, when no thread can be made.
    auto previous = std::make_shared<std::thread>(std::move(_thread));
    try {
        _thread = std::thread([this, previous, job]() {
            if (previous->joinable()) previous->join();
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
                queueNetworkError(kNoConnectionText);
            } catch (...) {
                queueNetworkError(kNoConnectionText);
            }
        });
    } catch (std::system_error const& e) {
        _thread = std::move(*previous);
        diag::errorf("Firmware update cannot start its worker: %s\n", e.what());
        queueNetworkError(kNoConnectionText);
    }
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

void FirmwareUpdate::queueNetworkError(std::string const& text) {
    queue({Report::NetworkError, 0, false, text});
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
        queueNetworkError(std::string(kCheckFailedText) + "no connection");
        printPhaseEnd();
        return;
    }
    std::string url =
        job.storeUrl + (job.proxy.testMode ? kTestListContainer : kListContainer) + "/" + kListName;
    std::string failure = Callbacks::fetch(job, url, _xmlPath, TransferLimits::updateList());
    if (!failure.empty()) {
        queueNetworkError(kCheckFailedText + failure);
        printPhaseEnd();
        return;
    }
    firmwareVersion best;
    try {
        best = latestVersionFromXML(_xmlPath);
    } catch (std::exception const& e) {
        diag::infof("XML Error: %s\n", e.what());
        queueNetworkError(kUnreadableListText);
        printPhaseEnd();
        return;
    }
    firmwareVersion unit(job.unit.softwareVersion);
    bool available = !best.imageUrl.empty() && best.isNewerThan(unit);
    if (available) {
        std::lock_guard<std::mutex> lock(_mutex);
        _imageUrl = best.imageUrl;
    }
    queue({Report::Available, 0, available, available ? best.imageUrl : std::string(),
           job.phase == PHASE_CHECK_AT_CONNECT});
    printPhaseEnd();
}

// --- Download worker ---

void FirmwareUpdate::runDownload(Job& job) {
    ScopeExit exit([] { diag::info("\n============ Thread Exit in Firmware Update ============\n"); });
    diag::info("DOWNLOAD PHASE STARTS ");
    // Read only now: the check this download follows has ended, so its URL is in place.
    std::string url = getImageUrl();
    if (url.empty()) return;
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
        queueNetworkError(refusal.empty() ? std::string(kImageText) + ": " + failure
                                          : kInvalidImageText + refusal);
        printPhaseEnd();
        return;
    }
    // Without a known size the progress function stays silent, so the end is reported here.
    if (job.lastPercent != 100) queue({Report::Progress, 100, false, {}});
    struct stat info {};
    if (::stat(_imagePath.c_str(), &info) != 0) {
        diag::info("Couldnt open '" + _imagePath + "': " + std::strerror(errno));
        return;
    }
    diag::info("Size of " + _imagePath + " = " + std::to_string(info.st_size));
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
        queueNetworkError(kImageText);
        return;
    }
    // The image on disk is checked again: whatever lies there now is what would reach the unit.
    std::string refusal = imageProblem(_imagePath, TransferLimits::firmwareImage().maxBytes);
    if (!refusal.empty()) {
        std::fclose(image);
        queueNetworkError(kInvalidImageText + refusal);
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
        queueNetworkError(kUnitRefusedText);
        return;
    }
    // The unit has the image; a copy kept would only fill the cache.
    std::remove(_imagePath.c_str());
    diag::info("0 response (success)");
    queue({Report::Progress, 100, false, {}});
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
    queue({Report::ReturnToStart, 0, false, {}});
}

// --- Image check ---

namespace {

/// A tar header's checksum field holds the sum of the header's bytes with the field read as spaces;
/// old writers summed signed bytes, so either sum is accepted.
bool isTarHeader(unsigned char const* header) {
    const size_t kChecksumAt = 148;
    const size_t kChecksumLength = 8;
    long long stored = 0;
    bool digits = false;
    for (size_t i = kChecksumAt; i < kChecksumAt + kChecksumLength; ++i) {
        unsigned char c = header[i];
        if (c >= '0' && c <= '7') {
            stored = stored * 8 + (c - '0');
            digits = true;
        } else if (c == ' ' || c == '\0') {
            if (digits) break;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    long long unsignedSum = 0;
    long long signedSum = 0;
    for (size_t i = 0; i < 512; ++i) {
        bool inField = i >= kChecksumAt && i < kChecksumAt + kChecksumLength;
        unsignedSum += inField ? ' ' : header[i];
        signedSum += inField ? ' ' : static_cast<signed char>(header[i]);
    }
    return stored == unsignedSum || stored == signedSum;
}

}  // namespace

std::string FirmwareUpdate::imageProblem(std::string const& path, unsigned long long maxBytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    struct stat info {};
    if (!file || ::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::string reason = std::strerror(errno);
        if (file) std::fclose(file);
        return "cannot read " + path + ": " + reason;
    }
    ScopeExit close([file] { std::fclose(file); });
    auto size = static_cast<unsigned long long>(info.st_size);
    if (size == 0) return "the file is empty";
    if (size > maxBytes) return "the file is larger than " + std::to_string(maxBytes) + " bytes";
    unsigned char head[512] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    static const unsigned char kGzip[] = {0x1f, 0x8b};
    static const unsigned char kBzip2[] = {'B', 'Z', 'h'};
    static const unsigned char kXz[] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
    auto starts = [&](unsigned char const* magic, size_t length) {
        return got >= length && std::memcmp(head, magic, length) == 0;
    };
    if (starts(kGzip, sizeof kGzip) || starts(kBzip2, sizeof kBzip2) || starts(kXz, sizeof kXz)) return {};
    if (got == sizeof head && isTarHeader(head)) return {};
    return "it is neither a tar archive nor a compressed one";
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
