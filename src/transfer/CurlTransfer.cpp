#include "transfer/CurlTransfer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "framework/io/AtomicFile.h"
#include "framework/io/TemporaryFiles.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTranscript.h"
#include "transfer/UnitUploadRecords.h"

namespace {

const char* const kUnitProtocols = "ftp";
const char* const kStoreProtocols = "http,https";
const char* const kUnitLogin = "rz4ftp:wokrunel@907";
const long kMaxRedirects = 5;
const long kHighestProxyPort = 65535;
/// The longest the library is left waiting with no socket and no timer to wake it. Its own loop
/// waits a whole second there, and it does so on an FTP data connection whose passive reply came
/// early: a file that cannot be had then cost a second instead of a millisecond.
const int kLibraryPollMilliseconds = 5;

/// The transfer engine (a multi handle) of each handle, kept with its open connections between
/// transfers as the library's own perform keeps them, until releaseHandle() (for a handle of the
/// transfer's own, when the transfer ends). It knows the sockets of its connections, which it opens
/// and closes itself, so that it can cut them before the library closes them: the library waits
/// for the reply to the QUIT it sends then, and a unit may never send one.
struct Engine {
    CURLM* multi = nullptr;
    std::mutex socketsLock;
    std::set<curl_socket_t> sockets;
};
/// Never destroyed: a handle released while the process ends (a static owner) still finds it.
std::mutex& enginesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<CURL*, std::unique_ptr<Engine>>& handleEngines() {
    static auto* engines = new std::map<CURL*, std::unique_ptr<Engine>>;
    return *engines;
}

/// The user pointer is the engine: a kept connection is closed after its transfer has gone.
curl_socket_t openEngineSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& engine = *static_cast<Engine*>(user);
    curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == CURL_SOCKET_BAD) return socket;
    std::lock_guard<std::mutex> hold(engine.socketsLock);
    engine.sockets.insert(socket);
    return socket;
}

int closeEngineSocket(void* user, curl_socket_t socket) {
    auto& engine = *static_cast<Engine*>(user);
    {
        std::lock_guard<std::mutex> hold(engine.socketsLock);
        engine.sockets.erase(socket);
    }
    return ::close(socket);
}

/// Closes the engine with its connections. Their sockets are shut first for `how`: SHUT_RD lets a
/// QUIT go out while its reply reads as the end at once; SHUT_RDWR sends nothing more on them.
void closeEngine(std::unique_ptr<Engine> engine, int how) {
    if (!engine) return;
    {
        std::lock_guard<std::mutex> hold(engine->socketsLock);
        for (curl_socket_t socket : engine->sockets) ::shutdown(socket, how);
    }
    if (engine->multi) curl_multi_cleanup(engine->multi);
}

/// The engine of `handle`, taken out of the map; null when it has none.
std::unique_ptr<Engine> takeEngine(CURL* handle) {
    std::lock_guard<std::mutex> hold(enginesLock());
    auto found = handleEngines().find(handle);
    if (found == handleEngines().end()) return nullptr;
    std::unique_ptr<Engine> engine = std::move(found->second);
    handleEngines().erase(found);
    return engine;
}

/// What this process learned of a unit (host:port): whether it renames, and whether the first
/// transfer to it removed what earlier uploads left there.
struct UnitKnowledge {
    enum class Rename { Unknown, Yes, No } rename = Rename::Unknown;
    bool swept = false;
};
std::mutex& unitsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<std::string, UnitKnowledge>& knownUnits() {
    static auto* units = new std::map<std::string, UnitKnowledge>;
    return *units;
}
std::string unitKey(std::string const& host, long port) {
    return host + ":" + std::to_string(port > 0 ? port : 21);
}

/// A reply by which the server says that it has no such command (not that it refused this one).
bool lacksCommand(long code) {
    return code == 500 || code == 502 || code == 504;
}

std::string secondsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

/// Scheme, host and port of `url` (the scheme's default port filled in); false when it has none.
bool originPartsOf(std::string const& url, std::string& scheme, std::string& host, std::string& port) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto part = [&](CURLUPart which, unsigned int flags, std::string& out) {
        char* text = nullptr;
        if (!ok || curl_url_get(parsed, which, &text, flags) != CURLUE_OK || !text) {
            ok = false;
            return;
        }
        out = text;
        curl_free(text);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    part(CURLUPART_SCHEME, 0, scheme);
    part(CURLUPART_HOST, 0, host);
    part(CURLUPART_PORT, CURLU_DEFAULT_PORT, port);
    curl_url_cleanup(parsed);
    return ok;
}

/// The scheme of `url` in lowercase, as libcurl's parser reads it; empty when it reads no URL there.
std::string schemeOfUrl(std::string const& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string scheme;
    char* text = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text) {
        scheme = text;
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    curl_free(text);
    curl_url_cleanup(parsed);
    return scheme;
}

/// The unit's address of "/" + `path`, built by libcurl's URL API so that every character of a
/// name that a URL would read as its own syntax (a blank, "#", "?", "%") is encoded, and the
/// transfer names the very file a listing, a rename or a delete names. Empty when libcurl refuses
/// a part (a host that is no host).
std::string unitUrlOf(std::string const& host, long port, std::string const& path) {
    CURLU* url = curl_url();
    if (!url) return {};
    std::string const portText = std::to_string(port > 0 ? port : 21);
    std::string const absolute = "/" + path;
    char* text = nullptr;
    bool ok = curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, portText.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, absolute.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
              curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text;
    std::string result = ok ? std::string(text) : std::string();
    curl_free(text);
    curl_url_cleanup(url);
    return result;
}

/// True when a proxy stands between us and `url`: the settings' own, or the environment's, which
/// libcurl reads (the lowercase http_proxy only, as libcurl does).
bool storeGoesThroughProxy(bool settingsProxy, std::string const& url) {
    if (settingsProxy) return true;
    bool const secure = url.compare(0, 6, "https:") == 0;
    for (char const* name :
         {secure ? "https_proxy" : "http_proxy", secure ? "HTTPS_PROXY" : "", "all_proxy", "ALL_PROXY"}) {
        char const* value = *name ? std::getenv(name) : nullptr;
        if (value && *value) return true;
    }
    return false;
}

/// " " and the text of `reply` ("450 File busy") when it is the final line of a reply with code
/// `status`, escaped and cut on a whole character to CurlTransfer::kReplyTextBytes; else "".
std::string replyTextOf(std::string const& reply, long status) {
    std::string const code = std::to_string(status);
    if (reply.size() <= code.size() + 1 || reply.compare(0, code.size(), code) != 0 ||
        reply[code.size()] != ' ')
        return {};
    std::string text = reply.substr(code.size() + 1);
    if (text.size() > CurlTransfer::kReplyTextBytes) {
        size_t end = CurlTransfer::kReplyTextBytes;
        // Back to the start of a UTF-8 character, so no sequence is cut in two.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end) + "...";
    }
    return " " + PeerText::escaped(text);
}

bool breaksFtpCommand(std::string const& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

// --- Making one ---

std::unique_ptr<CurlTransfer> CurlTransfer::unit(CURL* handle, std::string const& host, long port,
                                                 std::string const& path, TransferLimits const& limits) {
    std::unique_ptr<CurlTransfer> transfer(
        new CurlTransfer(handle, Peer::Unit, unitUrlOf(host, port, path), limits));
    transfer->_login = kUnitLogin;
    transfer->_unitHost = host;
    transfer->_port = port;
    size_t slash = path.rfind('/');
    transfer->_unitFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    transfer->_unitName = slash == std::string::npos ? path : path.substr(slash + 1);
    return transfer;
}

std::unique_ptr<CurlTransfer> CurlTransfer::store(CURL* handle, std::string const& url,
                                                  std::string const& origin, StoreProxy const& proxy,
                                                  TransferLimits const& limits) {
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer(handle, Peer::Store, url, limits));
    transfer->_origin = origin;
    transfer->_proxy = proxy;
    return transfer;
}

char const* CurlTransfer::unitLogin() {
    return kUnitLogin;
}

void CurlTransfer::initLibrary() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_ALL);
    (void)result;
}

void CurlTransfer::forgetUnit(std::string const& host, long port) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits().erase(unitKey(host, port));
}

bool CurlTransfer::worthRetrying(Outcome outcome) {
    // A refusal, a file that failed its check, a cap, a deadline or a cancel would end the same
    // way again, and the user waits for each attempt.
    return outcome == Outcome::NoConnection || outcome == Outcome::Stalled || outcome == Outcome::Failed;
}

bool CurlTransfer::isUnitRefusal(long status) {
    // 421 answers a login or a command the unit will not serve now (a second session of a unit
    // that takes one, a unit shutting down): it is the unit's own answer. 425 and 426 say that a
    // data connection could not be opened or was lost on the way.
    return status >= 400 && status <= 599 && status != 425 && status != 426;
}

long CurlTransfer::proxyPortOf(std::string const& text) {
    char* end = nullptr;
    errno = 0;
    long port = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || port <= 0 || port > kHighestProxyPort) return 0;
    return port;
}

bool CurlTransfer::sameOrigin(std::string const& origin, std::string const& url) {
    std::string scheme[2], host[2], port[2];
    return originPartsOf(origin, scheme[0], host[0], port[0]) &&
           originPartsOf(url, scheme[1], host[1], port[1]) && scheme[0] == scheme[1] && host[0] == host[1] &&
           port[0] == port[1];
}

CurlTransfer::CurlTransfer(CURL* handle, Peer peer, std::string url, TransferLimits const& limits)
    : _handle(handle),
      _peer(peer),
      _url(std::move(url)),
      _limits(limits.shrunk()),
      _errorBuffer(CURL_ERROR_SIZE, '\0') {
    initLibrary();
    if (_handle) {
        curl_easy_reset(_handle);
    } else {
        _handle = curl_easy_init();
        _ownsHandle = _handle != nullptr;
    }
}

CurlTransfer::~CurlTransfer() {
    if (_handle) {
        // The borrowed handle outlives the transfer: it must not point at our callbacks or buffers.
        curl_easy_reset(_handle);
        if (_ownsHandle) releaseHandle(_handle);
    }
    if (_commands) curl_slist_free_all(_commands);
}

// --- What it moves ---

void CurlTransfer::receiveInto(std::string& buffer) {
    _sink = Sink::Buffer;
    _buffer = &buffer;
}

void CurlTransfer::receiveToFile(std::string const& path, mode_t mode, FileCheck check) {
    _sink = Sink::File;
    _filePath = path;
    _fileMode = mode;
    _check = std::move(check);
}

void CurlTransfer::discardReceived() {
    _sink = Sink::Nowhere;
}

void CurlTransfer::send(void const* bytes, size_t size) {
    _uploading = true;
    _sendBytes = static_cast<unsigned char const*>(bytes);
    _sendFile = nullptr;
    _sendSize = size;
}

void CurlTransfer::sendFile(FILE* file, long long size) {
    _uploading = true;
    _sendBytes = nullptr;
    _sendFile = file;
    _sendSize = size > 0 ? static_cast<unsigned long long>(size) : 0;
}

void CurlTransfer::receiveListingInto(std::string& buffer) {
    _sink = Sink::Listing;
    _buffer = &buffer;
}

// --- Running ---

bool CurlTransfer::setOptions(std::string const& url) {
    curl_easy_reset(_handle);
    _optionRefused = false;
    setOption(CURLOPT_URL, url.c_str());
    setOption(CURLOPT_NOPROGRESS, 0L);
    setOption(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progressCallback);
    setOption(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    setOption(CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
    setOption(CURLOPT_WRITEDATA, static_cast<void*>(this));
    setOption(CURLOPT_ERRORBUFFER, _errorBuffer.data());
    setOption(CURLOPT_DEBUGFUNCTION, &CurlTransfer::debugCallback);
    setOption(CURLOPT_DEBUGDATA, static_cast<void*>(this));
    setOption(CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::socketCallback);
    setOption(CURLOPT_SOCKOPTDATA, static_cast<void*>(this));
    setOption(CURLOPT_VERBOSE, 1L);
    if (_limits.connectSeconds > 0) setOption(CURLOPT_CONNECTTIMEOUT, _limits.connectSeconds);
    if (_limits.stallSeconds > 0) {
        setOption(CURLOPT_LOW_SPEED_LIMIT, 1L);
        setOption(CURLOPT_LOW_SPEED_TIME, _limits.stallSeconds);
    }
    if (_limits.maxBytes > 0 && !_uploading) {
        setOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_limits.maxBytes));
    }
    if (_uploading) {
        setOption(CURLOPT_UPLOAD, 1L);
        setOption(CURLOPT_READFUNCTION, &CurlTransfer::readCallback);
        setOption(CURLOPT_READDATA, static_cast<void*>(this));
        setOption(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(_sendSize));
    }
    if (_peer == Peer::Unit) {
        setOption(CURLOPT_PROTOCOLS_STR, kUnitProtocols);
        setOption(CURLOPT_FOLLOWLOCATION, 0L);
        // The unit is on the local network: a proxy of the environment would only get its login.
        setOption(CURLOPT_NOPROXY, "*");
        if (!_login.empty()) setOption(CURLOPT_USERPWD, _login.c_str());
        // A reply to an FTP command is waited for outside the data transfer, where the speed limit
        // does not look.
        if (_limits.stallSeconds > 0) setOption(CURLOPT_SERVER_RESPONSE_TIMEOUT, _limits.stallSeconds);
        if (_commands) setOption(CURLOPT_POSTQUOTE, _commands);
    } else {
        setOption(CURLOPT_PROTOCOLS_STR, kStoreProtocols);
        // Redirects are followed here, one by one, so each target is checked before it is asked.
        setOption(CURLOPT_FOLLOWLOCATION, 0L);
        // An error page is never taken for the file asked for.
        setOption(CURLOPT_FAILONERROR, 1L);
        if (_proxy.enabled) {
            setOption(CURLOPT_PROXY, _proxy.host.c_str());
            // The port is typed by the user; a number that is no port leaves it to the proxy's host.
            if (long port = proxyPortOf(_proxy.port)) setOption(CURLOPT_PROXYPORT, port);
            if (_proxy.authenticate) {
                setOption(CURLOPT_PROXYUSERNAME, _proxy.user.c_str());
                setOption(CURLOPT_PROXYPASSWORD, _proxy.password.c_str());
            }
        }
    }
    if (_namesOnly) setOption(CURLOPT_DIRLISTONLY, 1L);
    // FTP without a body is SIZE (and REST 0) alone, and of a folder nothing but its commands.
    if ((_sizeOnly || _commandsOnly) && _peer == Peer::Unit) setOption(CURLOPT_NOBODY, 1L);
    if (_readToTheEnd) setOption(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    return !_optionRefused;
}

bool CurlTransfer::makeCommands(bool uploadToUnit) {
    if (_commands) curl_slist_free_all(_commands);
    _commands = nullptr;
    std::vector<std::string> commands;
    // The rename runs in the target's folder, where the upload left the connection.
    if (uploadToUnit) commands = {"RNFR " + _temporaryName, "RNTO " + _unitName};
    commands.insert(commands.end(), _afterCommands.begin(), _afterCommands.end());
    for (std::string const& command : commands) {
        if (breaksFtpCommand(command)) return false;
        curl_slist* longer = curl_slist_append(_commands, command.c_str());
        if (!longer) return false;
        _commands = longer;
    }
    return true;
}

bool CurlTransfer::openFile() {
    _file = std::make_unique<fw::AtomicFile>(_filePath, _fileMode);
    if (_file->ok()) return true;
    fail(Outcome::LocalFile, "cannot write " + _filePath + ": " + std::strerror(errno));
    _file.reset();
    return false;
}

CurlTransfer::Outcome CurlTransfer::perform() {
    _received = 0;
    _declaredSize = -1;
    _sent = 0;
    _tooLarge = false;
    _cancelled = false;
    _status = 0;
    _negativeReply.clear();
    _fileError.clear();
    _failureText.clear();
    _outcome = Outcome::Failed;
    _peerAnswered = false;
    _openedConnection = false;
    _unitFileSize = -1;
    _unitLacksCommand = false;
    _replies.clear();
    _sizeReply.clear();
    _storeBegan = false;
    _engineError.clear();
    if (!_handle) {
        fail(Outcome::Failed, "no transfer handle");
        return _outcome;
    }
    if (_uploading && _limits.maxBytes > 0 && _sendSize > _limits.maxBytes) {
        fail(Outcome::TooLarge, "the file is larger than " + std::to_string(_limits.maxBytes) + " bytes");
        return _outcome;
    }
    std::string url = _url;
    if (_peer == Peer::Store && !_origin.empty() && !sameOrigin(_origin, url)) {
        fail(Outcome::Refused, "an address outside the store was refused");
        // The address came from a peer (an update list): its control bytes are shown escaped.
        diag::errorf("Transfer of %s refused: %s\n", PeerText::escaped(CurlTranscript::redacted(url)).c_str(),
                     _failureText.c_str());
        return _outcome;
    }
    if (url.empty()) {
        fail(Outcome::Failed, "the address is not valid");
        return _outcome;
    }
    bool const uploadToUnit = _peer == Peer::Unit && _uploading && !_unitName.empty();
    if (uploadToUnit && (breaksFtpCommand(_unitName) || breaksFtpCommand(_unitFolder))) {
        fail(Outcome::Failed, "refused name: " + _unitName);
        return _outcome;
    }
    _temporaryName.clear();
    bool renames = true;
    if (!prepareUnit(uploadToUnit, renames)) return _outcome;
    std::unique_ptr<UnitUploadRecords::Record> record;
    if (uploadToUnit && renames) {
        _temporaryName = UnitUploadRecords::newTemporaryName();
        url = unitUrlOf(_unitHost, _port, _unitFolder + _temporaryName);
        // Written before the name reaches the unit: a run killed from here on leaves the record.
        record = UnitUploadRecords::begin(_unitHost, _port, _unitFolder, _temporaryName);
    }
    if (!makeCommands(uploadToUnit && renames)) {
        fail(Outcome::Failed, "a transfer option was refused");
        if (record) record->gone();
        return _outcome;
    }
    if (_sink == Sink::File && !openFile()) return _outcome;
    std::string const origin = _origin.empty() ? _url : _origin;
    double elapsed = 0;
    CURLcode code = CURLE_OK;
    for (long hop = 0;; ++hop) {
        if (!setOptions(url)) {
            fail(Outcome::Failed, "a transfer option was refused");
            break;
        }
        if (_limits.deadlineSeconds > 0) {
            auto left = static_cast<long>((_limits.deadlineSeconds - elapsed) * 1000.0);
            setOption(CURLOPT_TIMEOUT_MS, std::max(left, 1L));
        }
        auto started = std::chrono::steady_clock::now();
        code = runEngine();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &_status) != CURLE_OK) _status = 0;
        if (_peer == Peer::Unit) {
            curl_off_t declared = -1;
            if (curl_easy_getinfo(_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK)
                _declaredSize = declared;
        }
        // The library takes a refused name list (450) for an empty folder: a unit that said no
        // must not pass for a unit without files.
        if (code == CURLE_OK && _peer == Peer::Unit && _namesOnly && isUnitRefusal(_status))
            code = CURLE_FTP_COULDNT_RETR_FILE;
        if (code != CURLE_OK) {
            classify(code, elapsed);
            break;
        }
        bool redirect = _peer == Peer::Store && _status >= 300 && _status < 400;
        if (!redirect) {
            _outcome = Outcome::Done;
            break;
        }
        char* target = nullptr;
        if (curl_easy_getinfo(_handle, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) {
            fail(Outcome::HttpStatus, "HTTP error " + std::to_string(_status));
            break;
        }
        std::string next = target;
        std::string scheme = schemeOfUrl(next);
        std::string host, port;
        if (!scheme.empty() && scheme != "http" && scheme != "https") {
            fail(Outcome::Redirect, "a redirect to another protocol was refused");
            break;
        }
        if (!originPartsOf(next, scheme, host, port)) {
            fail(Outcome::Redirect, "a redirect to an address that is not valid was refused");
            break;
        }
        if (scheme != "http" && scheme != "https") {
            fail(Outcome::Redirect, "a redirect to another protocol was refused");
            break;
        }
        if (!sameOrigin(origin, next)) {
            fail(Outcome::Redirect, "a redirect outside the store was refused");
            break;
        }
        if (hop + 1 > kMaxRedirects) {
            fail(Outcome::Redirect, "more than " + std::to_string(kMaxRedirects) + " redirects");
            break;
        }
        url = next;
    }
    if (_sink == Sink::File) finishFile();
    if (uploadToUnit && _outcome == Outcome::Done) {
        if (record) record->gone();
    } else if (uploadToUnit) {
        // The session is good for another command only when the unit's refusal ended the upload:
        // after a cancel, a stall, a deadline or a cut connection a reply may still be due on it
        // (the 226 of a unit still writing), which would be read as the answer to the next one.
        bool const sessionClean =
            !_cancelled && isUnitRefusal(_status) &&
            (code == CURLE_UPLOAD_FAILED || code == CURLE_QUOTE_ERROR || code == CURLE_REMOTE_ACCESS_DENIED);
        // A cut upload must never pass for the unit's file, nor stay on the unit. Under the target's
        // own name the file goes once the STOR went out, unless the unit refused it outright: then
        // the unit's file is as it was.
        bool const storeSent = std::any_of(_replies.begin(), _replies.end(), [](auto const& entry) {
            return entry.first.compare(0, 5, "STOR ") == 0;
        });
        bool const storeRefused = !_storeBegan && replyTo("STOR ") >= 400;
        if (renames || (storeSent && !storeRefused)) {
            if (removeCutUpload(renames ? _temporaryName : _unitName, sessionClean) && record) record->gone();
        } else if (record) {
            record->gone();
        }
    }
    if (_sizeOnly && _outcome == Outcome::Done) {
        long const answer = replyTo("SIZE ");
        if (answer == 213) {
            _unitFileSize = sizeOfReply(_sizeReply);
            if (_unitFileSize < 0)
                fail(Outcome::Failed,
                     "the unit's size reply was not understood:" + replyTextOf(_sizeReply, 213));
        } else if (lacksCommand(answer)) {
            _unitLacksCommand = true;
        } else if (isUnitRefusal(answer)) {
            fail(answer >= 500 ? Outcome::Refused : Outcome::Failed,
                 "the unit refused: " + std::to_string(answer) + replyTextOf(_negativeReply, answer));
        }
    }
    if (_outcome != Outcome::Done) {
        // The library's text may quote the peer: its control bytes are shown escaped.
        diag::errorf(
            "Transfer of %s failed: %s (%s)\n", PeerText::escaped(CurlTranscript::redacted(_url)).c_str(),
            PeerText::escaped(_failureText).c_str(),
            PeerText::escaped(_errorBuffer[0] ? _errorBuffer.data() : curl_easy_strerror(code)).c_str());
    }
    return _outcome;
}

CURLcode CurlTransfer::runEngine() {
    // A handle of our own keeps its engine until the transfer ends too: the removal of a cut upload
    // runs on the same handle and so finds the upload's session, if it is still good for a command.
    Engine* engine = nullptr;
    {
        std::lock_guard<std::mutex> hold(enginesLock());
        std::unique_ptr<Engine>& kept = handleEngines()[_handle];
        if (!kept) {
            kept = std::make_unique<Engine>();
            kept->multi = curl_multi_init();
        }
        engine = kept.get();
    }
    if (!engine->multi) {
        _engineError = "no transfer engine";
        return CURLE_OUT_OF_MEMORY;
    }
    setOption(CURLOPT_OPENSOCKETFUNCTION, &openEngineSocket);
    setOption(CURLOPT_OPENSOCKETDATA, static_cast<void*>(engine));
    setOption(CURLOPT_CLOSESOCKETFUNCTION, &closeEngineSocket);
    setOption(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(engine));
    if (CURLMcode added = curl_multi_add_handle(engine->multi, _handle); added != CURLM_OK) {
        _engineError = curl_multi_strerror(added);
        return added == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    for (bool finished = false; !finished;) {
        int running = 0;
        CURLMcode state = curl_multi_perform(engine->multi, &running);
        if (state == CURLM_OK) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(engine->multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == _handle) {
                    result = message->data.result;
                    finished = true;
                }
            }
            if (finished || running == 0) break;
            state = curl_multi_poll(engine->multi, nullptr, 0, kLibraryPollMilliseconds, nullptr);
        }
        if (state != CURLM_OK) {
            _engineError = curl_multi_strerror(state);
            result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(engine->multi, _handle);
    return result;
}

void CurlTransfer::releaseHandle(CURL* handle) {
    if (!handle) return;
    // The engine holds the connections: closing it ends them, before the handle goes. The QUIT it
    // sends goes out, and its reply is not waited for.
    closeEngine(takeEngine(handle), SHUT_RD);
    curl_easy_cleanup(handle);
}

void CurlHandle::reset() {
    CurlTransfer::releaseHandle(std::exchange(_handle, nullptr));
}

CurlTransfer::Outcome CurlTransfer::classify(CURLcode code, double elapsedSeconds) {
    std::string limit = std::to_string(_limits.maxBytes);
    if (_cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
        fail(Outcome::Cancelled, "cancelled");
    } else if (_tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fail(Outcome::TooLarge, "the answer is larger than " + limit + " bytes");
    } else if (!_fileError.empty()) {
        fail(Outcome::LocalFile, _fileError);
    } else if (!_engineError.empty()) {
        fail(Outcome::Failed, "the transfer library failed: " + _engineError);
    } else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
               code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        fail(Outcome::CertificateRefused, "the store's certificate was refused");
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        fail(Outcome::HttpStatus, "HTTP error " + std::to_string(_status));
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY || (code == CURLE_OPERATION_TIMEDOUT && !peerReached())) {
        // Tested before the deadline: a peer that was never reached is the network's fault, and
        // worth another try, however long the attempt took.
        fail(Outcome::NoConnection, "no connection");
    } else if (code == CURLE_OPERATION_TIMEDOUT && _peer == Peer::Unit && _status == 421 &&
               _negativeReply.compare(0, 4, "421 ") == 0) {
        // The library ends a transfer the unit answered with 421 as if time had run out; the
        // unit said no, and says why.
        fail(Outcome::Failed, "the unit refused: 421" + replyTextOf(_negativeReply, _status));
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        if (_limits.deadlineSeconds > 0 && elapsedSeconds + 0.05 >= _limits.deadlineSeconds) {
            fail(Outcome::Deadline, "not done within " + secondsText(_limits.deadlineSeconds));
        } else {
            fail(Outcome::Stalled,
                 "nothing moved for " + secondsText(static_cast<double>(_limits.stallSeconds)));
        }
    } else if (_peer == Peer::Unit && code == CURLE_PARTIAL_FILE && !isUnitRefusal(_status) &&
               _declaredSize > static_cast<long long>(_received)) {
        // The unit closed the file's data connection, orderly, short of the size it declared: its
        // word failed, not the network (a cut connection is a receive error), and a second try
        // would hear the same.
        fail(Outcome::Refused, "the unit declared " + std::to_string(_declaredSize) + " bytes and sent " +
                                   std::to_string(_received));
    } else if (_peer == Peer::Unit && isUnitRefusal(_status)) {
        // The unit answered no, and says why. A permanent negative reply (5xx) is said the same on
        // a second try; a transient one (4xx) may pass.
        fail(_status >= 500 ? Outcome::Refused : Outcome::Failed,
             "the unit refused: " + std::to_string(_status) + replyTextOf(_negativeReply, _status));
    } else if (_peer == Peer::Store && code == CURLE_UNSUPPORTED_PROTOCOL) {
        // What the library calls an unsupported protocol here is an answer that is no HTTP at all.
        fail(Outcome::Failed, storeGoesThroughProxy(_proxy.enabled, _url)
                                  ? "the proxy's answer was not understood"
                                  : "the store's answer was not understood");
    } else if (_peer == Peer::Store && _proxy.enabled && code == CURLE_URL_MALFORMAT) {
        // The store's URL is built by the URL API; what the library could not read is the proxy's.
        fail(Outcome::Failed, "the proxy's address is no host name or IP address");
    } else {
        fail(Outcome::Failed, curl_easy_strerror(code));
    }
    return _outcome;
}

void CurlTransfer::finishFile() {
    if (!_file) return;
    if (_outcome == Outcome::Done) {
        std::string refusal = _check ? _check(_file->temporaryPath()) : std::string();
        if (!refusal.empty()) {
            fail(Outcome::Refused, refusal);
        } else if (!_file->commit()) {
            fail(Outcome::LocalFile, "cannot write " + _filePath + ": " + std::strerror(errno));
        }
    }
    _file->abandon();
    _file.reset();
}

bool CurlTransfer::peerReached() const {
    // A connection the handle kept from an earlier transfer opens no socket: that peer answered
    // then. A new one counts only once the peer said something on it.
    return _peerAnswered || !_openedConnection;
}

bool CurlTransfer::prepareUnit(bool uploadToUnit, bool& renames) {
    if (_peer != Peer::Unit || _auxiliary || _unitHost.empty()) return true;
    std::string const key = unitKey(_unitHost, _port);
    bool sweep = false;
    UnitKnowledge::Rename known = UnitKnowledge::Rename::Unknown;
    {
        std::lock_guard<std::mutex> hold(unitsLock());
        UnitKnowledge& unit = knownUnits()[key];
        sweep = !unit.swept;
        known = unit.rename;
    }
    renames = known != UnitKnowledge::Rename::No;
    bool const ask = uploadToUnit && known == UnitKnowledge::Rename::Unknown;
    std::vector<std::unique_ptr<UnitUploadRecords::Record>> leftovers;
    if (sweep) leftovers = UnitUploadRecords::leftovers(_unitHost, _port);
    if (!ask && leftovers.empty()) {
        if (sweep) {
            std::lock_guard<std::mutex> hold(unitsLock());
            knownUnits()[key].swept = true;
        }
        return true;
    }
    // From the unit's first folder, in one session with the transfer: what was left there goes
    // first, then the question, RNFR of a name that is not there. A unit that renames answers that
    // there is no such file; one that cannot says it has no such command.
    std::vector<std::string> commands;
    for (auto const& leftover : leftovers)
        commands.push_back("DELE " + leftover->unitFolder() + leftover->name());
    if (ask) commands.push_back("RNFR " + _unitFolder + UnitUploadRecords::newTemporaryName());
    std::vector<long> replies;
    std::string failure;
    Outcome const ran = runUnitCommands("", commands, replies, failure);
    for (size_t i = 0; i < leftovers.size(); ++i) {
        // 550: it is gone already. Any other answer leaves the record for a later try.
        if (replies[i] == 250 || replies[i] == 550) leftovers[i]->gone();
    }
    bool const answered = !replies.empty() && replies.back() != 0;
    if (answered) {
        std::lock_guard<std::mutex> hold(unitsLock());
        UnitKnowledge& unit = knownUnits()[key];
        unit.swept = true;
        if (ask) {
            unit.rename =
                lacksCommand(replies.back()) ? UnitKnowledge::Rename::No : UnitKnowledge::Rename::Yes;
            renames = unit.rename == UnitKnowledge::Rename::Yes;
        }
    }
    if (ran == Outcome::Cancelled) {
        _cancelled = true;
        fail(Outcome::Cancelled, "cancelled");
        return false;
    }
    // A unit that could not be asked would not take the upload either: that failure is the
    // upload's. One that was asked and said nothing to it gets a temporary name, this time.
    if (ask && !answered && ran != Outcome::Done) {
        fail(ran, failure);
        return false;
    }
    return true;
}

CurlTransfer::Outcome CurlTransfer::runUnitCommands(std::string const& folder,
                                                    std::vector<std::string> const& commands,
                                                    std::vector<long>& replies, std::string& failure) {
    auto run = unit(_handle, _unitHost, _port, folder, TransferLimits::listing());
    run->_auxiliary = true;
    run->_commandsOnly = true;
    run->discardReceived();
    // Each may fail without failing the others: its answer is read from its reply.
    for (std::string const& command : commands) run->commandAfter("*" + command);
    // The window keeps drawing through them. A cancel asked for meanwhile lets them end within
    // their own limits (what a cancel leaves to do), then ends the transfer as cancelled.
    bool cancelAsked = false;
    if (_progress) {
        long long const sent = static_cast<long long>(_sent);
        long long const total = static_cast<long long>(_sendSize);
        Progress const& progress = _progress;
        run->onProgress([&progress, &cancelAsked, sent, total](long long, long long) {
            if (!progress(sent, total)) cancelAsked = true;
            return true;
        });
    }
    Outcome const outcome = run->perform();
    // Cut short, the session may still owe a reply: the transfer after these must not read it.
    if (outcome != Outcome::Done) closeEngine(takeEngine(_handle), SHUT_RDWR);
    replies.clear();
    for (std::string const& command : commands) replies.push_back(run->replyTo(command));
    failure = run->failureText();
    return cancelAsked ? Outcome::Cancelled : outcome;
}

bool CurlTransfer::removeCutUpload(std::string const& name, bool sessionClean) {
    // Nothing reached a unit that was never reached.
    if (!peerReached()) return true;
    // A session that may still owe a reply is dropped, unheard: the removal then opens one of its
    // own, never beside it, so a unit that takes one session per client takes it too.
    if (!sessionClean) closeEngine(takeEngine(_handle), SHUT_RDWR);
    std::vector<long> replies;
    std::string failure;
    // The upload's failure is what the caller learns, not the removal's.
    if (runUnitCommands(_unitFolder, {"DELE " + name}, replies, failure) == Outcome::Cancelled) {
        _cancelled = true;
        fail(Outcome::Cancelled, "cancelled");
    }
    return replies[0] == 250 || replies[0] == 550;
}

long CurlTransfer::replyTo(std::string const& command) const {
    for (auto entry = _replies.rbegin(); entry != _replies.rend(); ++entry) {
        if (entry->first.compare(0, command.size(), command) == 0) return entry->second;
    }
    return 0;
}

long long CurlTransfer::sizeOfReply(std::string const& reply) {
    size_t at = 0;
    auto blanks = [&] {
        while (at < reply.size() && (reply[at] == ' ' || reply[at] == '\t')) ++at;
    };
    if (reply.compare(0, 3, "213") != 0) return -1;
    at = 3;
    blanks();
    long long size = 0;
    size_t const first = at;
    for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9'; ++at) {
        int const digit = reply[at] - '0';
        if (size > (std::numeric_limits<long long>::max() - digit) / 10) return -1;
        size = size * 10 + digit;
    }
    if (at == first) return -1;
    // A whole number written with a fraction of zero.
    if (at < reply.size() && reply[at] == '.') {
        ++at;
        while (at < reply.size() && reply[at] == '0') ++at;
    }
    blanks();
    if (reply.compare(at, 5, "bytes") == 0 || reply.compare(at, 5, "Bytes") == 0 ||
        reply.compare(at, 5, "BYTES") == 0) {
        at += 5;
        blanks();
    }
    while (at < reply.size() && (reply[at] == '\r' || reply[at] == '\n')) ++at;
    return at == reply.size() ? size : -1;
}

void CurlTransfer::fail(Outcome outcome, std::string text) {
    _outcome = outcome;
    _failureText = std::move(text);
}

// --- libcurl callbacks ---

size_t CurlTransfer::writeCallback(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<CurlTransfer*>(user);
    size_t n = size * count;
    if (self._peer == Peer::Store) {
        long status = 0;
        // A redirect's own page is no part of the answer.
        if (curl_easy_getinfo(self._handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 300 &&
            status < 400)
            return n;
    }
    if (self._limits.maxBytes > 0 &&
        n > self._limits.maxBytes - std::min<unsigned long long>(self._received, self._limits.maxBytes)) {
        self._tooLarge = true;
        return 0;  // a short count ends the transfer
    }
    self._received += n;
    switch (self._sink) {
        case Sink::Buffer:
            self._buffer->append(data, n);
            break;
        case Sink::File:
            if (!self._file->write(data, n)) {
                self._fileError = "cannot write " + self._filePath + ": " + std::strerror(errno);
                return 0;
            }
            break;
        case Sink::Listing:  // taken as it came, in debugCallback
        case Sink::Nowhere:
            break;
    }
    return n;
}

int CurlTransfer::debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& self = *static_cast<CurlTransfer*>(user);
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) self._peerAnswered = true;
    // A negative reply is kept for the failure's text: a closing "221" after it must not replace it.
    if (type == CURLINFO_HEADER_IN && self._peer == Peer::Unit && size >= 4 &&
        (data[0] == '4' || data[0] == '5')) {
        size_t length = std::min(size, CurlTransfer::kReplyTextBytes * 2);
        while (length > 0 && (data[length - 1] == '\n' || data[length - 1] == '\r')) --length;
        self._negativeReply.assign(data, length);
    }
    if (self._peer == Peer::Unit && type == CURLINFO_HEADER_OUT) {
        std::string command(data, size);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        if (command.compare(0, 5, "PASS ") == 0) command = "PASS";
        self._replies.emplace_back(std::move(command), 0);
    }
    // The final line of a reply ("213 ..." after any "213-..." lines) answers the last command.
    if (self._peer == Peer::Unit && type == CURLINFO_HEADER_IN && size >= 4 && data[3] == ' ' &&
        std::isdigit(static_cast<unsigned char>(data[0])) &&
        std::isdigit(static_cast<unsigned char>(data[1])) &&
        std::isdigit(static_cast<unsigned char>(data[2])) && !self._replies.empty() &&
        self._replies.back().second == 0) {
        long const code = (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
        std::string const& command = self._replies.back().first;
        if (code < 200) {
            // Preliminary: the unit opens the file and takes the data.
            if (command.compare(0, 5, "STOR ") == 0) self._storeBegan = true;
        } else {
            self._replies.back().second = code;
            if (command.compare(0, 5, "SIZE ") == 0) {
                size_t length = std::min(size, CurlTransfer::kReplyTextBytes * 2);
                while (length > 0 && (data[length - 1] == '\n' || data[length - 1] == '\r')) --length;
                self._sizeReply.assign(data, length);
            }
        }
    }
    if (type == CURLINFO_DATA_IN && self._sink == Sink::Listing) {
        // The bytes before the library's line-end conversion; the write callback caps their count.
        unsigned long long cap = self._limits.maxBytes > 0 ? self._limits.maxBytes : ~0ull;
        if (self._buffer->size() + size <= cap) self._buffer->append(data, size);
    }
    CurlTranscript::write(type, data, size);
    return 0;
}

int CurlTransfer::socketCallback(void* user, curl_socket_t, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<CurlTransfer*>(user)->_openedConnection = true;
    return CURL_SOCKOPT_OK;
}

size_t CurlTransfer::readCallback(char* buffer, size_t size, size_t count, void* user) {
    auto& self = *static_cast<CurlTransfer*>(user);
    size_t wanted = size * count;
    size_t left = static_cast<size_t>(self._sendSize - std::min(self._sent, self._sendSize));
    size_t n = std::min(wanted, left);
    if (n == 0) return 0;
    if (self._sendBytes) {
        std::memcpy(buffer, self._sendBytes + self._sent, n);
    } else if (self._sendFile) {
        n = std::fread(buffer, 1, n, self._sendFile);
        // A file that shrank under the upload must not go out shorter than announced.
        if (n == 0) return CURL_READFUNC_ABORT;
    } else {
        return 0;
    }
    self._sent += n;
    return n;
}

int CurlTransfer::progressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                   curl_off_t ulnow) {
    auto& self = *static_cast<CurlTransfer*>(user);
    if (!self._progress) return 0;
    bool receiving = !self._uploading;
    long long done = receiving ? dlnow : ulnow;
    long long total = receiving ? dltotal : (ultotal != 0 ? ultotal : static_cast<long long>(self._sendSize));
    bool goOn = true;
    // Called from inside libcurl: an exception must not cross it.
    try {
        goOn = self._progress(done, total);
    } catch (...) {
        goOn = true;
    }
    if (goOn) return 0;
    self._cancelled = true;
    return 1;
}
