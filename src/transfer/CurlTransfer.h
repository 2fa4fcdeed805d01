// CurlTransfer: one FTP or HTTP transfer run the one way every transfer of the application runs.
//
// A unit transfer is made by unit() only and a store transfer by store() only. Whatever it moves,
// a transfer obeys its TransferLimits (a size cap on what it receives or sends, an overall
// deadline, a stall limit and a connection limit), the rules of its peer, the cancel asked for by
// its progress function, and the redacted transcript (CurlTranscript):
// - the unit: FTP only, its fixed login, never a proxy (the unit is on the local network and a
//   proxy would see the login), no redirect; its addresses are built with libcurl's URL API, so a
//   name is the one file in a transfer, a listing, a rename and a delete. Each command sent is
//   kept with the code and line of the final reply that answered it (replies()); what a reply
//   means is read in UnitReplies. A cancel once an upload's STOR went out ends the data, so the
//   unit ends the STOR and answers it. A connection is closed without waiting for the reply to
//   QUIT. An upload is sent only by UnitUpload (sendUnder() takes a key only it can make;
//   perform() refuses an upload), which owns its way: a temporary name or the target's own, lost
//   answers, the removal of a cut upload, its records, and what the first transfer to a unit does
//   first;
// - the download store: HTTP and HTTPS only, the proxy of the settings (else the environment's),
//   at most five redirects, each to the store's own scheme, host and port (an address outside the
//   store is refused before it is asked), an error status fails.
// What it receives goes to a capped buffer, nowhere, or a file written under a temporary name
// beside the target and renamed over it only when the whole transfer succeeded and the caller's
// check passed, so a failed or refused download never leaves a partial file nor spoils the copy
// already there. A failure says what happened in failureText().
//
// A transfer borrows a libcurl handle (reset first, keeping its open connections) or makes its own;
// one object runs one perform() (or sendUnder()) at a time on one thread. Workers and the GUI thread
// may each run their own.
#pragma once

#include <curl/curl.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transfer/CurlTranscript.h"
#include "transfer/TransferLimits.h"

namespace fw {
class AtomicFile;
}
class UnitUpload;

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
        Redirect,            ///< a redirect outside the store, or more than five
        Refused,             ///< the unit refused for good (a 5xx reply UnitReplies reads so), the
                             ///< check refused the file, or the address lies outside the store (a
                             ///< refusal that may pass, a 4xx, 552 or "550 File busy.", is Failed,
                             ///< with the same text)
        TooLarge,            ///< more than maxBytes to receive or to send
        Deadline,            ///< the overall deadline passed
        Stalled,             ///< nothing moved for stallSeconds
        Cancelled,           ///< the progress function asked to stop
        LocalFile,           ///< the local file could not be written
        Failed,              ///< anything else the transfer library reports
    };
    /// Bytes moved and expected (0: unknown) so far; returning false stops the transfer at once.
    using Progress = std::function<bool(long long done, long long total)>;
    /// Looks at a received file under its temporary name before it replaces the target: empty to
    /// keep it, else the reason it is refused (the failure text then).
    using FileCheck = std::function<std::string(std::string const& temporaryPath)>;

    /// One command sent to the unit, with the final reply that answered it: its code (0 while none
    /// came) and its own line ("550 File busy.").
    struct Reply {
        std::string command;  ///< as sent (the password left out)
        long code = 0;
        std::string line;  ///< the final reply's line, told by its reason lines
    };

    /// The store's proxy as the settings hold it.
    struct StoreProxy {
        bool enabled = false;  ///< off: the environment's proxy variables decide
        std::string host;
        std::string port;  ///< as typed; text that is no port 1 to 65535 leaves the port to `host`
        bool authenticate = false;
        std::string user;
        std::string password;
    };

    // --- Making one ---
    /// A transfer with the unit at `host` on FTP `port` (0: 21) of "/" + `path` (a folder ends in
    /// "/"), with the unit's login, on `handle` (borrowed; null: a handle of its own).
    static std::unique_ptr<CurlTransfer> unit(CURL* handle, std::string const& host, long port,
                                              std::string const& path, TransferLimits const& limits);
    /// A transfer of `url` from the download store whose base address is `origin` (scheme, host
    /// and port count; the URL and every redirect must stay there), through `proxy`.
    static std::unique_ptr<CurlTransfer> store(CURL* handle, std::string const& url,
                                               std::string const& origin, StoreProxy const& proxy,
                                               TransferLimits const& limits);
    /// The unit's FTP login, "user:password".
    static char const* unitLogin();
    /// The transfer library's global set-up; call on the GUI thread before any worker transfers
    /// (later calls do nothing).
    static void initLibrary();
    /// Closes `handle` (a handle lent to transfers) with the connections its transfers kept open,
    /// sending QUIT on each but waiting for no reply; a lent handle is released this way only, as
    /// CurlHandle does. Null does nothing.
    static void releaseHandle(CURL* handle);
    /// Forgets what this process learned of the unit at `host` on FTP `port` (0: 21), such as
    /// whether it renames: its firmware was replaced, so its next transfer asks again.
    static void forgetUnit(std::string const& host, long port);
    /// How long an upload waits for the unit's answer to its STOR once its data ended (a cancel) or
    /// the unit cut it: a part of a unit delete's bound.
    static double finalReplyGraceSeconds();
    /// True for an outcome a second attempt may mend: no connection, a stall, a passing failure.
    static bool worthRetrying(Outcome outcome);
    /// The proxy port a typed text names (its leading decimal number, blanks before it skipped),
    /// 0 when that is no port 1 to 65535 and the proxy's host text decides.
    static long proxyPortOf(std::string const& text);
    /// True when `url` has the scheme, host and port of `origin` (default ports filled in).
    static bool sameOrigin(std::string const& origin, std::string const& url);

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
    /// An FTP name list goes to `buffer` with the bytes as the unit sent them: the library turns a
    /// listing's line ends (a lone CR among them) into LF, which would split one name into two.
    void receiveListingInto(std::string& buffer);
    /// Uploads `size` bytes at `bytes` (the caller's, alive until perform returns).
    void send(void const* bytes, size_t size);
    /// Uploads `size` bytes read from `file` (the caller's, open until perform returns).
    void sendFile(FILE* file, long long size);
    /// A unit transfer of a file asks only for its size (SIZE) and moves none of its bytes;
    /// unitFileSize() then holds the answer (replyTo("SIZE ") its code).
    /// A file the unit does not have fails the transfer.
    void askSizeOnly() { _sizeOnly = true; }
    /// The progress function; without one the transfer runs to its end or its limits.
    void onProgress(Progress progress) { _progress = std::move(progress); }
    /// An FTP transfer of a folder asks for its plain name list (NLST) rather than a long listing.
    /// A negative reply to it fails the transfer: the library reads a 450 as an empty folder.
    void listNamesOnly() { _namesOnly = true; }
    /// An FTP download reads to the end of its data connection without asking the file's size
    /// first: the library stops reading at the size the peer declared, however much it sends.
    void readToTheEnd() { _readToTheEnd = true; }
    /// An FTP command sent after the transfer on its connection, in the folder of the URL (an
    /// upload's rename comes first); a refused command fails the transfer.
    void commandAfter(std::string const& command) { _afterCommands.push_back(command); }
    /// A unit transfer of a folder moves nothing: only its commandAfter()s run, in that folder.
    void commandsOnly() { _commandsOnly = true; }
    /// A unit transfer of a folder lists it with `form` ("LIST -a") in place of LIST.
    void listWith(std::string form) { _listCommand = std::move(form); }

    // --- Running ---
    /// Runs the transfer on the calling thread; returns when it ended. Nothing else is done on the
    /// unit first: UnitUpload does that. An upload is refused here (Failed, and logged): it goes
    /// only by UnitUpload, through sendUnder().
    Outcome perform();
    /// Makes the transfer ready to run: false (and the failure set) when it cannot start (no
    /// handle, too large, a bad address, a name that would break a command).
    bool ready();
    /// What only UnitUpload can make: the key to sending an upload.
    class UploadKey {
        friend class UnitUpload;
        // Provided, not defaulted: a defaulted one would let anyone make a key as `{}`.
        UploadKey() {}
    };
    /// Unit upload: sends it once more from its first byte, under `name` in the target's folder,
    /// with `commandsFirst` (a rename) before the commandAfter()s on its connection.
    Outcome sendUnder(UploadKey, std::string const& name, std::vector<std::string> const& commandsFirst);
    /// Unit upload: called once the unit answered a STOR with a preliminary reply (the unit
    /// opened the file for the data).
    void onStoreBegan(std::function<void()> hook) { _storeBeganHook = std::move(hook); }
    /// Ends the unit session unless every command on it got its final reply and the last run left
    /// it good for another command; a session that may still owe a reply is dropped unheard.
    void endSessionUnlessSettled();
    /// Drops the unit session unheard: the next question opens one of its own.
    void dropSession();
    /// The way above the engine says how the transfer ended, once its own questions are done.
    void settle(Outcome outcome, std::string text);

    // --- After perform ---
    Outcome outcome() const { return _outcome; }
    bool succeeded() const { return _outcome == Outcome::Done; }
    /// After askSizeOnly: the size the unit gave for the file; -1 when it gave none.
    long long unitFileSize() const { return _unitFileSize; }
    /// The code of the unit's final reply to the last command sent that starts with `command`
    /// ("SIZE "), 0 when none came.
    long replyTo(std::string const& command) const;
    /// The unit's final reply to each of `commands` (without a leading "*"), sent in that order
    /// after the transfer, with its own line: code 0 and "" for one that got none or was never sent.
    std::vector<Reply> answersTo(std::vector<std::string> const& commands) const;
    /// Unit: each command sent in the last run, in order, with its final reply.
    std::vector<Reply> const& replies() const { return _replies; }
    /// The unit's last negative reply (4xx, 5xx) as one line, told by its reason lines; "" when none.
    std::string const& lastRefusalLine() const { return _negativeReply; }
    /// Unit: the command (its verb, "RNFR") whose answer the unit never gave, the connection
    /// closed in its place; "" when every command sent was answered.
    std::string unansweredCommand() const;
    /// "the proxy HOST:PORT", as the settings give it, for a failure of the settings' proxy.
    std::string proxyNamed() const;
    /// Whether the settings' proxy answered 407: the user name and password were not taken.
    bool proxyRefusedLogin() const;
    /// Unit upload: the bytes its last sending sent.
    unsigned long long sent() const { return _sent; }
    /// Unit upload: the unit answered its STOR with a preliminary reply; its STOR went out.
    bool storeBegan() const { return _storeBegan; }
    bool storeSent() const { return _storeSent; }
    /// A cancel was asked in the last run, and when (an upload's data then ended).
    bool cancelled() const { return _cancelled; }
    std::chrono::steady_clock::time_point cancelledAt() const { return _cancelledAt; }
    /// The transfer engine itself failed in the last run (no answer of the peer's).
    bool engineFailed() const { return !_engineError.empty(); }
    /// True unless a connection of this transfer's own never heard from its peer.
    bool peerReached() const;
    /// The peer said anything at all (a reply, a header or a byte).
    bool peerAnswered() const { return _peerAnswered; }
    /// The HTTP status the store last answered with, or the unit's last FTP reply; 0 when none.
    long status() const { return _status; }
    /// Bytes received (also those of a refused file).
    unsigned long long received() const { return _received; }
    /// The size the unit declared for an FTP download (its SIZE reply), -1 when it declared none.
    long long declaredSize() const { return _declaredSize; }
    /// What went wrong, for the screen: "no connection" (the store), "the unit's file server
    /// 127.0.0.2:21 refused the connection" (or "could not be reached", "did not answer"), "HTTP
    /// error 404", "the store's certificate was refused", "cannot write PATH: REASON", "the unit
    /// refused: 450 File busy", "the unit is busy: 421 ..." (the unit's reply line whole, escaped;
    /// past unitftp::kReplyTextBytes cut on a whole character and ended with "... (cut)"), ... ;
    /// empty after success.
    std::string const& failureText() const { return _failureText; }
    TransferLimits const& limits() const { return _limits; }
    /// The handle it ran on (its own or the borrowed one).
    CURL* handle() const { return _handle; }
    Progress const& progress() const { return _progress; }

    // --- What it is ---
    Peer peer() const { return _peer; }
    /// Unit: its address, port (0: 21), the target's folder ("" or ending in "/") and name.
    std::string const& unitHost() const { return _unitHost; }
    long unitPort() const { return _port; }
    std::string const& unitFolder() const { return _unitFolder; }
    std::string const& unitName() const { return _unitName; }
    /// An upload: what it sends (bytes, or a file from sendFileStart() on) and how many bytes.
    bool uploading() const { return _uploading; }
    unsigned char const* sendBytes() const { return _sendBytes; }
    FILE* sendFileStream() const { return _sendFile; }
    long long sendFileStart() const { return static_cast<long long>(_sendFileStart); }
    unsigned long long sendSize() const { return _sendSize; }

    // --- libcurl callbacks (the transfer is the user pointer) ---
    static size_t writeCallback(char* data, size_t size, size_t count, void* transfer);
    static size_t readCallback(char* buffer, size_t size, size_t count, void* transfer);
    static int progressCallback(void* transfer, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                curl_off_t ulnow);

private:
    enum class Sink { Nowhere, Buffer, File, Listing };

    /// A transfer of `url` with `limits` (shrunk by the process's override) on `handle`, borrowed,
    /// or on a handle of its own when it is null; unit() and store() fill in the rest.
    CurlTransfer(CURL* handle, Peer peer, std::string url, TransferLimits const& limits);
    /// Tests reach the engine under unit() and store() with an address of their own.
    friend struct CurlTransferTestAccess;

    template <class Value>
    void setOption(CURLoption option, Value value) {
        if (!_handle || curl_easy_setopt(_handle, option, value) != CURLE_OK) _optionRefused = true;
    }
    bool setOptions(std::string const& url);
    /// The commands after the transfer: `commands` (an upload's rename), then commandAfter()'s.
    bool makeCommands(std::vector<std::string> commands);
    bool openFile();
    Outcome classify(CURLcode code, double elapsedSeconds);
    /// The outcome of the unit's negative reply `code` with `line`: Refused for its word for good,
    /// Failed for one that may pass (UnitReplies).
    static Outcome refusalOutcome(long code, std::string const& line);
    /// True when the last negative reply read has `code`.
    bool lastReplyIs(long code) const;
    /// The last command sent that starts with `prefix`, "" when none.
    std::string lastCommand(std::string const& prefix) const;
    void finishFile();
    // --- perform's steps (CurlTransfer.cpp) ---
    void startRun();
    /// False (and the failure set) when the transfer cannot start: no handle, too large, bad address.
    bool checkBeforeRun();
    /// Any transfer but an upload to the unit.
    void performPlain();
    /// Runs the transfer of `url` to its end, following the store's redirects; the library's code.
    CURLcode runTransfer(std::string url);
    bool isRedirect() const;
    /// Checks the redirect the store answered with; true with `url` set to it when it may be followed.
    bool followRedirect(std::string const& origin, long hop, std::string& url);
    /// After askSizeOnly: reads the unit's answer to SIZE.
    void readSizeAnswer();
    /// A connection that ended where the unit's answer was due, said as what the unit did.
    std::string connectionLostText() const;
    /// The unit's file server, by address and port, and what it did with the library's `code`:
    /// refused the connection, could not be reached, or took it and did not answer.
    std::string fileServerUnreachedText(CURLcode code) const;
    /// Logs a failure once, with the library's own text.
    void logFailure();

    /// Unit upload: one sending of the upload under `name` as it stands (perform, sendUnder).
    void sendOnce(std::string const& name, std::vector<std::string> const& commandsFirst);
    /// Makes the upload ready to go once more from its first byte; false (and the failure) when the
    /// file cannot be read again.
    bool rewind();
    /// After the library ended an upload: the reply the unit gave as it cut the connection, which
    /// the library closed unread, is taken as the answer to the command it answers.
    void hearCutReply();
    void fail(Outcome outcome, std::string text);
    static int debugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* transfer);
    static int socketCallback(void* transfer, curl_socket_t socket, curlsocktype purpose);

    CURL* _handle = nullptr;
    bool _ownsHandle = false;
    Peer _peer;
    std::string _url;
    TransferLimits _limits;
    Progress _progress;
    std::string _login;
    long _port = 0;
    std::string _origin;       ///< Store: where the URL and each redirect must stay
    std::string _unitHost;     ///< Unit: the address, for removing a cut upload
    std::string _unitFolder;   ///< Unit: the target's folder ("" or ending in "/")
    std::string _unitName;     ///< Unit: the target's name
    std::string _listCommand;  ///< Unit listing: the command in place of LIST
    StoreProxy _proxy;
    bool _namesOnly = false;
    bool _sizeOnly = false;
    long long _unitFileSize = -1;
    bool _commandsOnly = false;  ///< moves nothing: only the commands after it, in its folder
    bool _readToTheEnd = false;
    std::vector<std::string> _afterCommands;
    curl_slist* _commands = nullptr;  ///< the commands after the transfer, as libcurl takes them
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

    bool _openedConnection = false;  ///< this perform opened a connection of its own
    bool _peerAnswered = false;      ///< a reply, a header or a byte came from the peer
    unsigned long long _received = 0;
    long long _declaredSize = -1;
    /// Unit: the last negative reply (4xx, 5xx) as one line, told by its reason lines
    /// (CurlTranscript::ReplyLines).
    std::string _negativeReply;
    CurlTranscript::ReplyLines _replyLines;  ///< Unit: the reply being received
    /// Unit: each command sent and its final reply, in order.
    std::vector<Reply> _replies;
    std::function<void()> _storeBeganHook;
    bool _storeBegan = false;      ///< the unit answered a STOR with a preliminary reply: it writes
    bool _storeSent = false;       ///< Unit upload: its STOR went out
    /// Unit upload: a cancel came once the STOR went out; the data ends (the read callback returns
    /// 0) so the unit ends the STOR and answers it, and no rename can follow a short file.
    bool _endData = false;
    std::chrono::steady_clock::time_point _cancelledAt{};
    off_t _sendFileStart = 0;        ///< where the file to send stood at sendFile
    CURLcode _lastCode = CURLE_OK;  ///< the library's code of the last run
    bool _logged = false;           ///< the failure went to the log
    /// The transfer engine's own error, empty when none.
    std::string _engineError;
    bool _tooLarge = false;
    bool _cancelled = false;
    Outcome _outcome = Outcome::Failed;
    long _status = 0;
    std::string _failureText;
    std::vector<char> _errorBuffer;
};
