#include "transfer/CurlTransfer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/Diagnostics.h"
#include "framework/io/AtomicFile.h"
#include "transfer/CurlTranscript.h"

namespace {

const char* const kUnitProtocols = "ftp";
const char* const kStoreProtocols = "http,https";
const long kMaxRedirects = 5;

void initLibrary() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

}  // namespace

CurlTransfer::CurlTransfer(CURL* handle, Peer peer, std::string url, TransferLimits const& limits)
    : _handle(handle), _peer(peer), _url(std::move(url)), _limits(limits.shrunk()), _errorBuffer(CURL_ERROR_SIZE, '\0') {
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
        if (_ownsHandle) curl_easy_cleanup(_handle);
    }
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

void CurlTransfer::setProxy(std::string const& host, long port, std::string const& user,
                            std::string const& password) {
    _proxyHost = host;
    _proxyPort = port;
    _proxyUser = user;
    _proxyPassword = password;
}

// --- Running ---

bool CurlTransfer::setOptions() {
    auto milliseconds = static_cast<long>(_limits.deadlineSeconds * 1000.0);
    setOption(CURLOPT_URL, _url.c_str());
    setOption(CURLOPT_NOPROGRESS, 0L);
    setOption(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progressCallback);
    setOption(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    setOption(CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
    setOption(CURLOPT_WRITEDATA, static_cast<void*>(this));
    setOption(CURLOPT_ERRORBUFFER, _errorBuffer.data());
    if (_limits.deadlineSeconds > 0) setOption(CURLOPT_TIMEOUT_MS, std::max(milliseconds, 1L));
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
        if (!_login.empty()) setOption(CURLOPT_USERPWD, _login.c_str());
        if (_port > 0) setOption(CURLOPT_PORT, _port);
        // A reply to an FTP command is waited for outside the data transfer, where the speed limit
        // does not look.
        if (_limits.stallSeconds > 0) setOption(CURLOPT_SERVER_RESPONSE_TIMEOUT, _limits.stallSeconds);
    } else {
        setOption(CURLOPT_PROTOCOLS_STR, kStoreProtocols);
        setOption(CURLOPT_REDIR_PROTOCOLS_STR, kStoreProtocols);
        setOption(CURLOPT_FOLLOWLOCATION, 1L);
        setOption(CURLOPT_MAXREDIRS, kMaxRedirects);
        // An error page is never taken for the file asked for.
        setOption(CURLOPT_FAILONERROR, 1L);
        if (!_proxyHost.empty()) {
            setOption(CURLOPT_PROXY, _proxyHost.c_str());
            setOption(CURLOPT_PROXYPORT, _proxyPort);
            if (!_proxyUser.empty() || !_proxyPassword.empty()) {
                setOption(CURLOPT_PROXYUSERNAME, _proxyUser.c_str());
                setOption(CURLOPT_PROXYPASSWORD, _proxyPassword.c_str());
            }
        }
    }
    if (_handle && !CurlTranscript::attach(_handle)) _optionRefused = true;
    return !_optionRefused;
}

CurlTransfer::Outcome CurlTransfer::perform() {
    _received = 0;
    _sent = 0;
    _tooLarge = false;
    _cancelled = false;
    _status = 0;
    _fileError.clear();
    _failureText.clear();
    if (!_handle) {
        fail(Outcome::Failed, "no transfer handle");
        return _outcome;
    }
    if (_uploading && _limits.maxBytes > 0 && _sendSize > _limits.maxBytes) {
        fail(Outcome::TooLarge, "the file is larger than " + std::to_string(_limits.maxBytes) + " bytes");
        return _outcome;
    }
    if (!setOptions()) {
        fail(Outcome::Failed, "a transfer option was refused");
        return _outcome;
    }
    if (_sink == Sink::File) {
        _file = std::make_unique<fw::AtomicFile>(_filePath, _fileMode);
        if (!_file->ok()) {
            fail(Outcome::LocalFile, "cannot write " + _filePath + ": " + std::strerror(errno));
            _file.reset();
            return _outcome;
        }
    }
    auto started = std::chrono::steady_clock::now();
    CURLcode code = curl_easy_perform(_handle);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &_status) != CURLE_OK) _status = 0;
    _outcome = code == CURLE_OK ? Outcome::Done : classify(code, elapsed);
    if (_sink == Sink::File) finishFile();
    if (_outcome != Outcome::Done) {
        diag::errorf("Transfer of %s failed: %s (%s)\n", _url.c_str(), _failureText.c_str(),
                     _errorBuffer[0] ? _errorBuffer.data() : curl_easy_strerror(code));
    }
    return _outcome;
}

CurlTransfer::Outcome CurlTransfer::classify(CURLcode code, double elapsedSeconds) {
    std::string limit = std::to_string(_limits.maxBytes);
    if (_cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
        fail(Outcome::Cancelled, "cancelled");
    } else if (_tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fail(Outcome::TooLarge, "the answer is larger than " + limit + " bytes");
    } else if (!_fileError.empty()) {
        fail(Outcome::LocalFile, _fileError);
    } else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
               code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        fail(Outcome::CertificateRefused, "the store's certificate was refused");
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        fail(Outcome::HttpStatus, "HTTP error " + std::to_string(_status));
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        fail(Outcome::Redirect, "more than " + std::to_string(kMaxRedirects) + " redirects");
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL && _status >= 300 && _status < 400) {
        fail(Outcome::Redirect, "a redirect to another protocol was refused");
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connected = 0;
        curl_easy_getinfo(_handle, CURLINFO_CONNECT_TIME_T, &connected);
        if (_limits.deadlineSeconds > 0 && elapsedSeconds + 0.05 >= _limits.deadlineSeconds) {
            fail(Outcome::Deadline, "not done within " + seconds(_limits.deadlineSeconds));
        } else if (connected == 0) {
            fail(Outcome::NoConnection, "no connection");
        } else {
            fail(Outcome::Stalled, "nothing moved for " + seconds(static_cast<double>(_limits.stallSeconds)));
        }
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY) {
        fail(Outcome::NoConnection, "no connection");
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
            fail(Outcome::LocalFile, refusal);
        } else if (!_file->commit()) {
            fail(Outcome::LocalFile, "cannot write " + _filePath + ": " + std::strerror(errno));
        }
    }
    _file->abandon();
    _file.reset();
}

void CurlTransfer::fail(Outcome outcome, std::string text) {
    _outcome = outcome;
    _failureText = std::move(text);
}

// --- libcurl callbacks ---

size_t CurlTransfer::writeCallback(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<CurlTransfer*>(user);
    size_t n = size * count;
    if (self._limits.maxBytes > 0 && n > self._limits.maxBytes - std::min<unsigned long long>(self._received, self._limits.maxBytes)) {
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
        case Sink::Nowhere:
            break;
    }
    return n;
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
