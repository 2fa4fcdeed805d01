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
#include "transfer/CurlTranscript.h"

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
const char* const kLogin = "rz4ftp:wokrunel@907";
const int kStartScreen = 1;

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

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

/// An option the library refuses would run a different transfer (another protocol, no stall
/// limit), so it fails the phase.
class OptionRefused : public std::exception {
public:
    const char* what() const noexcept override { return "transfer option refused"; }
};

template <class Value>
void set(CURL* handle, CURLoption option, Value value) {
    if (curl_easy_setopt(handle, option, value) != CURLE_OK) throw OptionRefused();
}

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

// --- Transfer callbacks ---

struct FirmwareUpdate::Callbacks {
    /// The local file a check or download writes; opened (and so truncated) before the transfer.
    struct WriteTarget {
        std::string path;
        FILE* file = nullptr;
    };

    static size_t curlWriterVersionCheck(char* data, size_t size, size_t count, void* user) {
        diag::infof("FirmwareUpdate::curlWriterVersionCheck Size = %zu nmemb = %zu\n", size, count);
        return write(data, size, count, user);
    }

    static size_t curlWriterDownload(char* data, size_t size, size_t count, void* user) {
        return write(data, size, count, user);
    }

    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* target = static_cast<WriteTarget*>(user);
        // A short count aborts the transfer as a write error.
        return std::fwrite(data, size, count, target->file) * size;
    }

    static size_t readImage(char* buffer, size_t size, size_t count, void* file) {
        return std::fread(buffer, size, count, static_cast<FILE*>(file)) * size;
    }

    static int progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        Job& job = *static_cast<Job*>(user);
        double done = 0;
        double total = 0;
        if (job.phase == PHASE_DOWNLOAD) {
            done = static_cast<double>(dlnow);
            total = static_cast<double>(dltotal);
        } else if (job.phase == PHASE_UPLOAD) {
            done = static_cast<double>(ulnow);
            total = static_cast<double>(job.imageSize);
        }
        if (total <= 0) return 0;
        int percent = static_cast<int>(std::min(std::max(100.0 * done / total, 0.0), 100.0));
        if (percent != job.lastPercent) {
            job.lastPercent = percent;
            job.owner->queue({Report::Progress, percent, false, {}});
        }
        return 0;
    }

    /// The options every transfer shares: the stall and connection limits and the progress report.
    static void setCommonOptions(CURL* handle, Job& job, std::string const& url) {
        set(handle, CURLOPT_URL, url.c_str());
        set(handle, CURLOPT_NOPROGRESS, 0L);
        set(handle, CURLOPT_XFERINFOFUNCTION, &Callbacks::progress);
        set(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&job));
        if (!CurlTranscript::attach(handle)) throw OptionRefused();
        set(handle, CURLOPT_CONNECTTIMEOUT, job.connectTimeout);
        // No overall limit, since an image may take long on a slow line; only a silent peer ends it.
        set(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(handle, CURLOPT_LOW_SPEED_TIME, job.stallSeconds);
    }

    /// The options of the check and the download: HTTP only (the image URL comes from the list,
    /// so no local file or other scheme may be named), error statuses fail, and the proxy.
    static void setHttpOptions(CURL* handle, Job& job, std::string const& url, WriteTarget& target,
                               curl_write_callback writer) {
        setCommonOptions(handle, job, url);
        set(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(handle, CURLOPT_FOLLOWLOCATION, 1L);
        set(handle, CURLOPT_FAILONERROR, 1L);
        set(handle, CURLOPT_WRITEFUNCTION, writer);
        set(handle, CURLOPT_WRITEDATA, static_cast<void*>(&target));
        if (job.proxy.proxyEnable) {
            set(handle, CURLOPT_PROXY, job.proxy.proxyIP.c_str());
            set(handle, CURLOPT_PROXYPORT, static_cast<long>(job.proxy.getProxyPortNumber()));
            if (job.proxy.proxyAuthentication) {
                set(handle, CURLOPT_PROXYUSERNAME, job.proxy.proxyUser.c_str());
                set(handle, CURLOPT_PROXYPASSWORD, job.proxy.proxyPassword.c_str());
            }
        }
    }

    /// Performs an HTTP transfer into the target's file, which is created (or emptied) first so
    /// that a failed or empty answer never leaves an earlier run's file behind. Empty on success,
    /// else the failure's text: the store's HTTP status when it answered with an error,
    /// `otherwise` when it answered and the transfer still failed, and kNoConnectionText when it was
    /// never reached.
    static std::string fetch(Job& job, std::string const& url, WriteTarget& target,
                             curl_write_callback writer, const char* openError, const char* otherwise) {
        target.file = std::fopen(target.path.c_str(), "wb");
        if (!target.file) {
            int error = errno;
            diag::infof("%s%s error code: %d. Explanation = %s\n", openError, target.path.c_str(), error,
                        std::strerror(error));
            return otherwise;
        }
        CURLcode result = CURLE_FAILED_INIT;
        long status = 0;
        try {
            Easy handle(curl_easy_init());
            if (handle) {
                setHttpOptions(handle.get(), job, url, target, writer);
                result = curl_easy_perform(handle.get());
                if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
            }
        } catch (OptionRefused const&) {
            result = CURLE_BAD_FUNCTION_ARGUMENT;
        }
        bool closed = std::fclose(target.file) == 0;
        target.file = nullptr;
        if (result != CURLE_OK) {
            diag::errorf("curl_easy_perform() failed: %s\n", curl_easy_strerror(result));
            if (status >= 400) return FirmwareUpdate::kStoreStatusText + std::to_string(status);
            bool unreached = result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST ||
                             result == CURLE_COULDNT_RESOLVE_PROXY || status == 0;
            return unreached ? FirmwareUpdate::kNoConnectionText : otherwise;
        }
        if (!closed) {
            diag::error("Error closing file: " + target.path);
            return otherwise;
        }
        return {};
    }
};

// --- Object and configuration ---

const char* const FirmwareUpdate::kNoConnectionText = "The update failed: no connection";
const char* const FirmwareUpdate::kStoreStatusText = "The update failed: HTTP error ";
const char* const FirmwareUpdate::kUnreadableListText = "The update list is not readable";
const char* const FirmwareUpdate::kImageText = "The firmware did not download";
const char* const FirmwareUpdate::kUnitRefusedText = "The unit refused the firmware";

FirmwareUpdate* FirmwareUpdate::getInstance() {
    static FirmwareUpdate* instance = new FirmwareUpdate();
    return instance;
}

FirmwareUpdate::FirmwareUpdate() {
    // The library's global set-up is not safe against other threads, so it happens here, on the
    // GUI thread, before any worker exists.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_ALL);
    (void)initialised;
    std::string writable = fw::CCFileUtils::sharedFileUtils()->getWritablePath();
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
        queueNetworkError(kNoConnectionText);
        printPhaseEnd();
        return;
    }
    std::string url =
        job.storeUrl + (job.proxy.testMode ? kTestListContainer : kListContainer) + "/" + kListName;
    Callbacks::WriteTarget target{_xmlPath, nullptr};
    std::string failure = Callbacks::fetch(job, url, target, &Callbacks::curlWriterVersionCheck,
                                           "\n Error opening file: ", kUnreadableListText);
    if (!failure.empty()) {
        queueNetworkError(failure);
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
    Callbacks::WriteTarget target{_imagePath, nullptr};
    if (!Callbacks::fetch(job, url, target, &Callbacks::curlWriterDownload,
                          "Error opening file: ", kImageText)
             .empty()) {
        // Half an image, or an error page, must never reach the unit.
        std::remove(_imagePath.c_str());
        queueNetworkError(kImageText);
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
    ScopeExit closeImage([image] { std::fclose(image); });
    job.imageSize = info.st_size;
    diag::info("Local file size: " + std::to_string(job.imageSize) + " bytes.\nPath = '" + _imagePath +
               "': ");

    CURLcode result = CURLE_FAILED_INIT;
    try {
        Easy handle(curl_easy_init());
        if (handle) {
            CURL* h = handle.get();
            Callbacks::setCommonOptions(h, job, url);
            set(h, CURLOPT_PORT, static_cast<long>(job.ftpPort));
            set(h, CURLOPT_PROTOCOLS_STR, "ftp");
            set(h, CURLOPT_USERPWD, kLogin);
            set(h, CURLOPT_UPLOAD, 1L);
            set(h, CURLOPT_READFUNCTION, &Callbacks::readImage);
            set(h, CURLOPT_READDATA, static_cast<void*>(image));
            set(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(job.imageSize));
            // An FTP server that stops answering on its control connection moves no data either.
            set(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, job.stallSeconds);
            result = curl_easy_perform(h);
        }
    } catch (std::exception const&) {
        result = CURLE_BAD_FUNCTION_ARGUMENT;
    }
    if (result != CURLE_OK) {
        // The unit keeps its firmware and its connection: no reboot, and the screen shows why.
        diag::info(" ERROR :" + std::to_string(static_cast<int>(result)));
        queueNetworkError(kUnitRefusedText);
        return;
    }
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

// --- Update list ---

firmwareVersion FirmwareUpdate::latestVersionFromXML(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw boost::property_tree::xml_parser_error("cannot open file", path, 0);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
