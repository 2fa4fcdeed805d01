// CurlTransfer: one FTP or HTTP transfer run the one way every transfer of the application runs.
//
// Whatever it moves, a transfer obeys its TransferLimits (a size cap on what it receives or sends,
// an overall deadline, a stall limit and a connection limit), the protocol rules of its peer (the
// unit: FTP only, no redirect; the download store: HTTP and HTTPS only, redirects included, at most
// five redirects, an error status fails), the cancel asked for by its progress function, and the
// redacted transcript (CurlTranscript). What it receives goes to a capped buffer, nowhere, or a
// file written under a temporary name beside the target and renamed over it only when the whole
// transfer succeeded and the caller's check passed, so a failed or refused download never leaves a
// partial file nor spoils the copy already there. A failure says what happened in failureText().
//
// A transfer borrows a libcurl handle (reset first, keeping its open connections) or makes its own;
// one object runs one perform() on one thread. Workers and the GUI thread may each run their own.
#pragma once

#include <curl/curl.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transfer/TransferLimits.h"

namespace fw {
class AtomicFile;
}

class CurlTransfer {
public:
    /// Who answers: the rules of protocol and redirect follow from it.
    enum class Peer {
        Unit,   ///< the unit's FTP server
        Store,  ///< the download store (and the firmware image it names), over HTTP or HTTPS
    };
    /// How a transfer ended.
    enum class Outcome {
        Done,
        NoConnection,        ///< the peer was not reached
        CertificateRefused,  ///< the store's TLS certificate was not trusted
        HttpStatus,          ///< the store answered with an error status (status())
        Redirect,            ///< a redirect to a refused protocol, or more than five
        TooLarge,            ///< more than maxBytes to receive or to send
        Deadline,            ///< the overall deadline passed
        Stalled,             ///< nothing moved for stallSeconds
        Cancelled,           ///< the progress function asked to stop
        LocalFile,           ///< the local file could not be written (or the caller's check refused it)
        Failed,              ///< anything else the transfer library reports
    };
    /// Bytes moved and expected (0: unknown) so far; returning false stops the transfer at once.
    using Progress = std::function<bool(long long done, long long total)>;
    /// Looks at a received file under its temporary name before it replaces the target: empty to
    /// keep it, else the reason it is refused (the failure text then).
    using FileCheck = std::function<std::string(std::string const& temporaryPath)>;

    /// A transfer of `url` with `limits` (shrunk by the process's override) on `handle`, borrowed,
    /// or on a handle of its own when it is null.
    CurlTransfer(CURL* handle, Peer peer, std::string url, TransferLimits const& limits);
    ~CurlTransfer();
    CurlTransfer(CurlTransfer const&) = delete;
    CurlTransfer& operator=(CurlTransfer const&) = delete;

    // --- What it moves (before perform) ---
    /// Received bytes are appended to `buffer` (the caller's, alive until perform returns).
    void receiveInto(std::string& buffer);
    /// Received bytes go to `path` with `mode` as described above; `check` may be empty.
    void receiveToFile(std::string const& path, mode_t mode, FileCheck check = {});
    /// Received bytes (an FTP command's listing) are dropped; only their number is capped.
    void discardReceived();
    /// Uploads `size` bytes at `bytes` (the caller's, alive until perform returns).
    void send(void const* bytes, size_t size);
    /// Uploads `size` bytes read from `file` (the caller's, open until perform returns).
    void sendFile(FILE* file, long long size);
    /// The progress function; without one the transfer runs to its end or its limits.
    void onProgress(Progress progress) { _progress = std::move(progress); }
    /// The FTP login "user:password" (Unit only).
    void setLogin(std::string const& login) { _login = login; }
    /// The FTP port (Unit only); 0 keeps the URL's.
    void setPort(long port) { _port = port; }
    /// The proxy for a Store transfer: host, port (0: the library's default), and a user and
    /// password when the proxy asks for them.
    void setProxy(std::string const& host, long port, std::string const& user = {},
                  std::string const& password = {});
    /// Any further option of the transfer (an FTP name list, a command after the transfer); false
    /// when the library refuses it, which perform() then reports as Failed.
    template <class Value>
    bool setOption(CURLoption option, Value value) {
        if (!_handle || curl_easy_setopt(_handle, option, value) != CURLE_OK) _optionRefused = true;
        return !_optionRefused;
    }

    // --- Running ---
    /// Runs the transfer on the calling thread; returns when it ended.
    Outcome perform();

    // --- After perform ---
    Outcome outcome() const { return _outcome; }
    bool succeeded() const { return _outcome == Outcome::Done; }
    /// The HTTP status the store last answered with; 0 when there was none.
    long status() const { return _status; }
    /// Bytes received (also those of a refused file).
    unsigned long long received() const { return _received; }
    /// What went wrong, for the screen: "no connection", "HTTP error 404", "the store's certificate
    /// was refused", "cannot write PATH: REASON", ... ; empty after success.
    std::string const& failureText() const { return _failureText; }
    TransferLimits const& limits() const { return _limits; }
    /// The handle it ran on (its own or the borrowed one).
    CURL* handle() const { return _handle; }

    // --- libcurl callbacks (the transfer is the user pointer) ---
    static size_t writeCallback(char* data, size_t size, size_t count, void* transfer);
    static size_t readCallback(char* buffer, size_t size, size_t count, void* transfer);
    static int progressCallback(void* transfer, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                curl_off_t ulnow);

private:
    enum class Sink { Nowhere, Buffer, File };

    bool setOptions();
    Outcome classify(CURLcode code, double elapsedSeconds);
    void finishFile();
    void fail(Outcome outcome, std::string text);

    CURL* _handle = nullptr;
    bool _ownsHandle = false;
    Peer _peer;
    std::string _url;
    TransferLimits _limits;
    Progress _progress;
    std::string _login;
    long _port = 0;
    std::string _proxyHost;
    long _proxyPort = 0;
    std::string _proxyUser;
    std::string _proxyPassword;
    bool _optionRefused = false;

    Sink _sink = Sink::Nowhere;
    std::string* _buffer = nullptr;
    std::string _filePath;
    mode_t _fileMode = 0600;
    FileCheck _check;
    std::unique_ptr<fw::AtomicFile> _file;
    std::string _fileError;  ///< why the local file failed, set by the write callback

    bool _uploading = false;
    unsigned char const* _sendBytes = nullptr;
    FILE* _sendFile = nullptr;
    unsigned long long _sendSize = 0;
    unsigned long long _sent = 0;

    unsigned long long _received = 0;
    bool _tooLarge = false;
    bool _cancelled = false;
    Outcome _outcome = Outcome::Failed;
    long _status = 0;
    std::string _failureText;
    std::vector<char> _errorBuffer;
};
