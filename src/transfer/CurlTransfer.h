// CurlTransfer: one FTP or HTTP transfer run the one way every transfer of the application runs.
//
// A unit transfer is made by unit() only and a store transfer by store() only. Whatever it moves,
// a transfer obeys its TransferLimits (a size cap on what it receives or sends, an overall
// deadline, a stall limit and a connection limit), the rules of its peer, the cancel asked for by
// its progress function, and the redacted transcript (CurlTranscript):
// - the unit: FTP only, its fixed login, never a proxy (the unit is on the local network and a
//   proxy would see the login), no redirect; its addresses are built with libcurl's URL API, so a
//   name is the one file in a transfer, a listing, a rename and a delete. The unit's server is
//   only known to log in, change folder, list, RETR, STOR and DELE: whether it renames is asked
//   once per host:port and process, before the first upload (RNFR of a name that is not there).
//   A unit that renames gets an upload under a hidden temporary name in the target's folder,
//   recorded (UnitUploadRecords) until it is renamed over the target once whole or removed; a
//   plain unit gets it under the target's own name. When the unit refuses the temporary name or
//   the rename, the upload goes once more under its own name (a refused rename's whole temporary
//   deleted first), and the unit is remembered as one that takes uploads so (UnitAbilities). A
//   cancel once the STOR went out ends the data, so the unit ends the STOR and answers it (a short
//   file is never renamed); a cut upload is removed once the unit has ended its STOR (its answer,
//   or its session dropped), and is gone only when the unit's listing no longer shows it; a busy
//   unit is asked again within the bound of a unit delete. What cannot be removed then stays on
//   record (under the target's own name with its sizes, so a whole file put there since is never
//   taken for it) for the next run's first transfer to that unit; what the unit refuses to delete
//   for good is said once and its record dropped. A connection is closed without waiting for the
//   reply to QUIT;
// - the download store: HTTP and HTTPS only, the proxy of the settings (else the environment's),
//   at most five redirects, each to the store's own scheme, host and port (an address outside the
//   store is refused before it is asked), an error status fails.
// What it receives goes to a capped buffer, nowhere, or a file written under a temporary name
// beside the target and renamed over it only when the whole transfer succeeded and the caller's
// check passed, so a failed or refused download never leaves a partial file nor spoils the copy
// already there. A failure says what happened in failureText().
//
// A transfer borrows a libcurl handle (reset first, keeping its open connections) or makes its own;
// one object runs one perform() on one thread. Workers and the GUI thread may each run their own.
// CurlTransfer.cpp holds the engine's run; CurlTransferUnitUpload.cpp a unit upload's way.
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
#include "transfer/UnitUploadRecords.h"

namespace fw {
class AtomicFile;
}
class UnitFileJudgement;  // what the unit holds of one file, asked after a lost answer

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
        Refused,             ///< the unit refused for good (an FTP 5xx reply), the check refused the
                             ///< file, or the address lies outside the store (a 4xx refusal may
                             ///< pass: it is Failed, with the same text)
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
    /// True for an FTP reply by which the unit said no to what was asked (4xx, 5xx, 421 among
    /// them: the unit will not serve the session), but not for one about a data connection (425,
    /// 426), which is the network's trouble.
    static bool isUnitRefusal(long status);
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
    /// unitFileSize() then holds the answer, or unitLacksCommand() says that the unit has no SIZE.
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
    /// Runs the transfer on the calling thread; returns when it ended.
    Outcome perform();
    /// Runs a transfer that is no upload alone: no removal of what earlier runs left on the unit
    /// and no question whether it renames. What the questions about the unit's files run
    /// (UnitFileJudgement), which stand above the upload's way.
    Outcome performAlone();

    // --- After perform ---
    Outcome outcome() const { return _outcome; }
    bool succeeded() const { return _outcome == Outcome::Done; }
    /// After askSizeOnly: the size the unit gave for the file; -1 when it gave none.
    long long unitFileSize() const { return _unitFileSize; }
    /// After askSizeOnly: the unit answered that it does not implement SIZE (500, 502, 504).
    bool unitLacksCommand() const { return _unitLacksCommand; }
    /// After an upload to the unit: it went under the target's own name (a unit that does not
    /// rename, or one that refused the temporary name or the rename this time).
    bool landedUnderOwnName() const { return _storeName == _unitName && !_unitName.empty(); }
    /// The size an FTP "213" reply gives ("213 4003840", "213 4003840 bytes", "213 4003840.0",
    /// blanks around), -1 when it gives none that reads so.
    static long long sizeOfReply(std::string const& reply);
    /// The code of the unit's final reply to the last command sent that starts with `command`
    /// ("SIZE "), 0 when none came.
    long replyTo(std::string const& command) const;
    /// The code of the unit's final reply to each of `commands` (without a leading "*"), sent in
    /// that order after the transfer: 0 for one that got none or was never sent.
    std::vector<long> repliesTo(std::vector<std::string> const& commands) const;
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
    /// After a failed upload to the unit: what it left there that the unit refuses to delete, as
    /// the screen says it ("the unit will not delete presets/.rz4-upload-...: 553 Could not delete
    /// file."); "" when nothing is left so.
    std::string const& keptOnUnit() const { return _keptOnUnit; }
    /// The peer said anything at all (a reply, a header or a byte).
    bool peerAnswered() const { return _peerAnswered; }
    /// The HTTP status the store last answered with, or the unit's last FTP reply; 0 when none.
    long status() const { return _status; }
    /// Bytes received (also those of a refused file).
    unsigned long long received() const { return _received; }
    /// The size the unit declared for an FTP download (its SIZE reply), -1 when it declared none.
    long long declaredSize() const { return _declaredSize; }
    /// What went wrong, for the screen: "no connection", "HTTP error 404", "the store's certificate
    /// was refused", "cannot write PATH: REASON", "the unit refused: 450 File busy" (the unit's
    /// reply line whole, escaped; past unitftp::kReplyTextBytes cut on a whole character and ended
    /// with "... (cut)"), ... ; empty after success.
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
    void finishFile();
    /// True unless a connection of this transfer's own never heard from its peer.
    bool peerReached() const;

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
    /// Logs a failure once, with the library's own text.
    void logFailure();

    // --- A unit upload's way (CurlTransferUnitUpload.cpp) ---
    using Clock = std::chrono::steady_clock;
    /// How one sending of an upload ended.
    enum class Sent {
        Done,
        Failed,         ///< failed; a cut upload removed (or left on record)
        WayRefused,     ///< the unit refuses the temporary name or the rename; nothing of it is left
        RenameRefused,  ///< the unit refused the rename onto this target only; nothing of it is left
    };
    /// What one sending left on the unit that the way above it must settle.
    struct Cut {
        std::string name;               ///< the name the STOR went to; "" when nothing is left
        bool storeEnded = false;        ///< the unit answered the STOR
        bool renameAnswerLost = false;  ///< the whole temporary's rename went unanswered
        bool storeAnswerLost = false;   ///< every byte went; the STOR's or the RNFR's answer did not
        std::unique_ptr<UnitUploadRecords::Record> record;  ///< its record (may be null)
    };
    bool isUploadToUnit() const { return _peer == Peer::Unit && _uploading && !_unitName.empty(); }
    void performUploadToUnit();
    /// Sends the upload once, under a temporary name (renamed when whole) or the target's own;
    /// what a failed sending left on the unit goes to `cut`.
    Sent sendOnce(bool temporary, Cut& cut);
    /// Settles what a sending left on the unit (UnitCleanup): a cut upload is removed, a lost
    /// rename's target read back; `sent` as it then stands.
    Sent settleCut(Sent sent, Cut& cut);
    /// Makes the upload ready to go once more from its first byte; false (and the failure) when the
    /// file cannot be read again.
    bool rewind();
    /// After the library ended an upload: the reply the unit gave as it cut the connection, which
    /// the library closed unread, is taken as the answer to the command it answers.
    void hearCutReply();
    /// True when every byte went and the unit closed the session without answering the STOR, or the
    /// RNFR after it.
    bool wholeStoreAnswerLost() const;
    /// A whole temporary whose STOR or RNFR answer was lost (`cut`): true when, on a session of its
    /// own, the unit holds all of it and renames it onto the target (the upload is then done).
    bool renameAfterLostAnswer(UnitFileJudgement& judge, Cut& cut, Clock::time_point deadline);
    /// True when the rename of a whole temporary went out and its answer was lost with the session.
    bool renameAnswerLost() const;
    /// Ends the session of a cut sending unless every command on it got its final reply.
    void endCutSession(CURLcode code);
    /// What keeps the window drawing through a removal or a question: this transfer's progress as
    /// it stands; false once a cancel was asked.
    std::function<bool()> stillWanted();
    /// Under the target's own name, once the unit took the STOR: the upload's record.
    void recordOwnNameUpload();
    /// True (and the transfer cancelled) when a cancel was asked while the unit was prepared.
    bool cancelledWhilePreparing();
    /// Before a unit transfer: the first one to a unit removes what earlier uploads left there, and
    /// the first upload asks whether the unit renames (_renames). False when the transfer ends here.
    bool prepareUnit(bool uploadToUnit);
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
    std::string _storeName;    ///< Unit upload: the name its last STOR went to
    std::string _listCommand;  ///< Unit listing: the command in place of LIST
    StoreProxy _proxy;
    bool _namesOnly = false;
    bool _sizeOnly = false;
    long long _unitFileSize = -1;
    bool _unitLacksCommand = false;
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
    /// Unit: each command sent (the password left out) and the code of its final reply (0 until
    /// it came), in order, with the reply line to SIZE.
    std::vector<std::pair<std::string, long>> _replies;
    std::string _sizeReply;
    bool _storeBegan = false;      ///< the unit answered a STOR with a preliminary reply: it writes
    bool _renames = true;          ///< Unit upload: this one goes under a temporary name and is renamed
    bool _renamesRefused = false;  ///< Unit upload: the unit refused the temporary name or the rename
    bool _storeSent = false;       ///< Unit upload: its STOR went out
    /// Unit upload: a cancel came once the STOR went out; the data ends (the read callback returns
    /// 0) so the unit ends the STOR and answers it, and no rename can follow a short file.
    bool _endData = false;
    Clock::time_point _cancelledAt{};
    bool _removalCancelled = false;  ///< a cancel was asked while a removal or the question ran
    off_t _sendFileStart = 0;        ///< where the file to send stood at sendFile
    /// Unit upload under the target's own name: its record, written once the unit took the STOR.
    std::unique_ptr<UnitUploadRecords::Record> _ownNameRecord;
    /// Unit upload under the target's own name: what its record keeps to prove the unit's file ours.
    UnitUploadRecords::Proof _ownNameProof;
    std::string _keptOnUnit;        ///< Unit upload: what it left there that the unit will not delete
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
