#include "transfer/CurlTransfer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "framework/io/AtomicFile.h"
#include "transfer/CurlEngine.h"
#include "transfer/CurlTranscript.h"
#include "transfer/StoreRedirects.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"

// The engine of a transfer: its making, its options, its run, one sending of an upload and the
// library's callbacks. The way an upload takes on a unit stands above it (UnitUpload).

namespace {

const char* const kUnitProtocols = "ftp";
const char* const kStoreProtocols = "http,https";
const char* const kUnitLogin = "rz4ftp:wokrunel@907";
const long kHighestProxyPort = 65535;

/// How long a cancelled upload waits for the unit's answer to its STOR.
std::chrono::steady_clock::duration kFinalReplyGrace() {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(CurlTransfer::finalReplyGraceSeconds()));
}

std::string secondsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", value);
    return text;
}

}  // namespace

// --- Making one ---

std::unique_ptr<CurlTransfer> CurlTransfer::unit(CURL* handle, std::string const& host, long port,
                                                 std::string const& path, TransferLimits const& limits) {
    std::unique_ptr<CurlTransfer> transfer(
        new CurlTransfer(handle, Peer::Unit, unitftp::urlOf(host, port, path), limits));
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
    UnitAbilities::forget(host, port);
}

double CurlTransfer::finalReplyGraceSeconds() {
    // A part of a unit delete's bound, the rest of which is left for the removal.
    return std::min(2.0, TransferLimits::listing().deadlineSeconds / 2);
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
    return storeredirects::sameOrigin(origin, url);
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
    // Where a second sending starts again (the unit refused the first way).
    _sendFileStart = file ? ::ftello(file) : 0;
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
    // A threaded program: the library must not use signals for its time-outs.
    setOption(CURLOPT_NOSIGNAL, 1L);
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
    if (!_listCommand.empty()) setOption(CURLOPT_CUSTOMREQUEST, _listCommand.c_str());
    // FTP without a body is SIZE (and REST 0) alone, and of a folder nothing but its commands.
    if ((_sizeOnly || _commandsOnly) && _peer == Peer::Unit) setOption(CURLOPT_NOBODY, 1L);
    if (_readToTheEnd) setOption(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    return !_optionRefused;
}

bool CurlTransfer::makeCommands(std::vector<std::string> commands) {
    if (_commands) curl_slist_free_all(_commands);
    _commands = nullptr;
    commands.insert(commands.end(), _afterCommands.begin(), _afterCommands.end());
    for (std::string const& command : commands) {
        if (unitftp::breaksCommand(command)) return false;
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
    if (!ready()) return _outcome;
    if (_peer == Peer::Unit && _uploading) {
        sendOnce(_unitName, {});
    } else {
        performPlain();
    }
    logFailure();
    return _outcome;
}

bool CurlTransfer::ready() {
    startRun();
    if (!checkBeforeRun()) return false;
    if (_peer == Peer::Unit && (unitftp::breaksCommand(_unitName) || unitftp::breaksCommand(_unitFolder))) {
        fail(Outcome::Failed, "refused name: " + _unitName);
        return false;
    }
    return true;
}

CurlTransfer::Outcome CurlTransfer::sendUnder(std::string const& name,
                                              std::vector<std::string> const& commandsFirst) {
    if (_peer != Peer::Unit || !_uploading) {
        fail(Outcome::Failed, "not an upload to the unit");
        return _outcome;
    }
    if (!rewind()) return _outcome;
    sendOnce(name, commandsFirst);
    logFailure();
    return _outcome;
}

void CurlTransfer::sendOnce(std::string const& name, std::vector<std::string> const& commandsFirst) {
    if (unitftp::breaksCommand(name) || !makeCommands(commandsFirst)) {
        fail(Outcome::Failed, "a transfer option was refused");
        return;
    }
    CurlEngine::hearClosing(_handle, _port > 0 ? _port : 21L, finalReplyGraceSeconds());
    runTransfer(unitftp::urlOf(_unitHost, _port, _unitFolder + name));
    hearCutReply();
}

bool CurlTransfer::rewind() {
    if (_sendFile && ::fseeko(_sendFile, _sendFileStart, SEEK_SET) != 0) {
        fail(Outcome::LocalFile, std::string("cannot read the file again: ") + std::strerror(errno));
        return false;
    }
    _sent = 0;
    _replies.clear();
    _negativeReply.clear();
    _status = 0;
    _storeBegan = false;
    _storeSent = false;
    _endData = false;
    _cancelled = false;
    _cancelledAt = {};
    _engineError.clear();
    _lastCode = CURLE_OK;
    _logged = false;
    _failureText.clear();
    _outcome = Outcome::Failed;
    return true;
}

void CurlTransfer::hearCutReply() {
    std::string const heard = CurlEngine::heard(_handle);
    if (heard.empty() || _outcome == Outcome::Done || _replies.empty() || _replies.back().code != 0) return;
    // Line by line, as the library would have read them.
    for (size_t start = 0; start < heard.size();) {
        size_t const end = heard.find('\n', start);
        size_t const next = end == std::string::npos ? heard.size() : end + 1;
        std::string line = heard.substr(start, next - start);
        debugCallback(_handle, CURLINFO_HEADER_IN, line.data(), line.size(), this);
        start = next;
    }
    long const answer = _replies.back().code;
    if (answer < 400) return;
    // A reply heard is the unit's answer, a 426 as much as a refusal.
    _status = answer;
    classify(_lastCode, 0);
}

void CurlTransfer::endSessionUnlessSettled() {
    // The session is good for another command only when every command on it got its final reply,
    // the STOR's among them: the unit has ended the STOR, and no reply is still due that would be
    // read as the answer to the next command. Otherwise (a stall, a deadline, a cut connection, a
    // cancel that could not wait) the session is dropped, unheard, which ends the STOR.
    bool const allAnswered =
        std::none_of(_replies.begin(), _replies.end(), [](Reply const& reply) { return reply.code == 0; });
    bool const sessionClean =
        allAnswered && (_lastCode == CURLE_PARTIAL_FILE || _lastCode == CURLE_UPLOAD_FAILED ||
                        _lastCode == CURLE_QUOTE_ERROR || _lastCode == CURLE_REMOTE_ACCESS_DENIED ||
                        _lastCode == CURLE_REMOTE_DISK_FULL);
    if (!sessionClean) dropSession();
}

void CurlTransfer::dropSession() {
    CurlEngine::drop(_handle, SHUT_RDWR);
}

void CurlTransfer::settle(Outcome outcome, std::string text) {
    fail(outcome, std::move(text));
}

long CurlTransfer::replyTo(std::string const& command) const {
    for (auto entry = _replies.rbegin(); entry != _replies.rend(); ++entry) {
        if (entry->command.compare(0, command.size(), command) == 0) return entry->code;
    }
    return 0;
}

std::vector<CurlTransfer::Reply> CurlTransfer::answersTo(std::vector<std::string> const& commands) const {
    std::vector<Reply> answers(commands.size());
    size_t next = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        answers[i].command = commands[i];
        for (size_t at = next; at < _replies.size(); ++at) {
            if (_replies[at].command == commands[i]) {
                answers[i] = _replies[at];
                next = at + 1;
                break;
            }
        }
    }
    return answers;
}

std::vector<long> CurlTransfer::repliesTo(std::vector<std::string> const& commands) const {
    std::vector<long> codes;
    for (Reply const& answer : answersTo(commands)) codes.push_back(answer.code);
    return codes;
}

void CurlTransfer::startRun() {
    _received = 0;
    _declaredSize = -1;
    _sent = 0;
    _tooLarge = false;
    _cancelled = false;
    _status = 0;
    _negativeReply.clear();
    _replyLines = {};
    _fileError.clear();
    _failureText.clear();
    _outcome = Outcome::Failed;
    _peerAnswered = false;
    _openedConnection = false;
    _unitFileSize = -1;
    _replies.clear();
    _storeBegan = false;
    _engineError.clear();
    _lastCode = CURLE_OK;
    _logged = false;
    _storeSent = false;
    _endData = false;
    _cancelledAt = {};
}

bool CurlTransfer::checkBeforeRun() {
    if (!_handle) {
        fail(Outcome::Failed, "no transfer handle");
        return false;
    }
    if (_uploading && _limits.maxBytes > 0 && _sendSize > _limits.maxBytes) {
        fail(Outcome::TooLarge, "the file is larger than " + std::to_string(_limits.maxBytes) + " bytes");
        return false;
    }
    if (_peer == Peer::Store && !_origin.empty() && !storeredirects::sameOrigin(_origin, _url)) {
        fail(Outcome::Refused, "an address outside the store was refused");
        // The address came from a peer (an update list): its control bytes are shown escaped.
        diag::errorf("Transfer of %s refused: %s\n",
                     PeerText::escaped(CurlTranscript::redacted(_url)).c_str(), _failureText.c_str());
        return false;
    }
    if (_url.empty()) {
        fail(Outcome::Failed, "the address is not valid");
        return false;
    }
    return true;
}

void CurlTransfer::performPlain() {
    if (!makeCommands({})) {
        fail(Outcome::Failed, "a transfer option was refused");
        return;
    }
    if (_sink == Sink::File && !openFile()) return;
    runTransfer(_url);
    if (_sink == Sink::File) finishFile();
    if (_sizeOnly && _outcome == Outcome::Done) readSizeAnswer();
}

CURLcode CurlTransfer::runTransfer(std::string url) {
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
        _replyLines = {};
        code = CurlEngine::perform(_handle, _engineError);
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &_status) != CURLE_OK) _status = 0;
        if (_peer == Peer::Unit) {
            curl_off_t declared = -1;
            if (curl_easy_getinfo(_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK)
                _declaredSize = declared;
        }
        // The library takes a refused name list (450) for an empty folder: a unit that said no
        // must not pass for a unit without files.
        if (code == CURLE_OK && _peer == Peer::Unit && (_namesOnly || !_listCommand.empty()) &&
            isUnitRefusal(_status))
            code = CURLE_FTP_COULDNT_RETR_FILE;
        if (code != CURLE_OK) {
            classify(code, elapsed);
            break;
        }
        if (!isRedirect()) {
            _outcome = Outcome::Done;
            break;
        }
        if (!followRedirect(origin, hop, url)) break;
    }
    _lastCode = code;
    return code;
}

bool CurlTransfer::isRedirect() const {
    return _peer == Peer::Store && _status >= 300 && _status < 400;
}

bool CurlTransfer::followRedirect(std::string const& origin, long hop, std::string& url) {
    char* target = nullptr;
    if (curl_easy_getinfo(_handle, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) {
        fail(Outcome::HttpStatus, "HTTP error " + std::to_string(_status));
        return false;
    }
    std::string const next = target;
    std::string const refusal = storeredirects::refusalOf(origin, next, hop);
    if (!refusal.empty()) {
        fail(Outcome::Redirect, refusal);
        return false;
    }
    url = next;
    return true;
}

void CurlTransfer::readSizeAnswer() {
    long const answer = replyTo("SIZE ");
    if (answer == 213) {
        std::string const line = answersTo({lastCommand("SIZE ")}).front().line;
        _unitFileSize = unitftp::sizeOfReply(line);
        if (_unitFileSize < 0)
            fail(Outcome::Failed, "the unit's size reply was not understood:" + unitftp::replyTextOf(line, 213));
    } else if (!unitftp::lacksCommand(answer) && isUnitRefusal(answer)) {
        fail(refusalOutcome(answer, _negativeReply),
             "the unit refused: " + std::to_string(answer) + unitftp::replyTextOf(_negativeReply, answer));
    }
}

void CurlTransfer::logFailure() {
    if (_outcome == Outcome::Done || _logged) return;
    _logged = true;
    // The library's text may quote the peer: its control bytes are shown escaped.
    diag::errorf(
        "Transfer of %s failed: %s (%s)\n", PeerText::escaped(CurlTranscript::redacted(_url)).c_str(),
        PeerText::escaped(_failureText).c_str(),
        PeerText::escaped(_errorBuffer[0] ? _errorBuffer.data() : curl_easy_strerror(_lastCode)).c_str());
}

void CurlTransfer::fail(Outcome outcome, std::string text) {
    _outcome = outcome;
    _failureText = std::move(text);
}

void CurlTransfer::releaseHandle(CURL* handle) {
    if (!handle) return;
    // The engine holds the connections: closing it ends them, before the handle goes. The QUIT it
    // sends goes out, and its reply is not waited for.
    CurlEngine::drop(handle, SHUT_RD);
    curl_easy_cleanup(handle);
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
    } else if (_peer == Peer::Store && _proxy.enabled && proxyRefusedLogin()) {
        fail(Outcome::HttpStatus, proxyNamed() + " refused the login (HTTP error 407)");
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        fail(Outcome::HttpStatus, "HTTP error " + std::to_string(_status));
    } else if (_peer == Peer::Store && _proxy.enabled &&
               (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT)) {
        // The settings' proxy is the first peer asked: its name and its fault are what the user
        // can mend, where "no connection" would send them to the store.
        fail(Outcome::NoConnection,
             proxyNamed() +
                 (code == CURLE_COULDNT_RESOLVE_PROXY ? " could not be found" : " could not be reached"));
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY || (code == CURLE_OPERATION_TIMEDOUT && !peerReached())) {
        // Tested before the deadline: a peer that was never reached is the network's fault, and
        // worth another try, however long the attempt took.
        fail(Outcome::NoConnection, "no connection");
    } else if (code == CURLE_OPERATION_TIMEDOUT && _peer == Peer::Unit && _status == 421 &&
               _negativeReply.compare(0, 4, "421 ") == 0) {
        // The library ends a transfer the unit answered with 421 as if time had run out; the
        // unit said no, and says why.
        fail(Outcome::Failed, "the unit refused: 421" + unitftp::replyTextOf(_negativeReply, _status));
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        if (_limits.deadlineSeconds > 0 && elapsedSeconds + 0.05 >= _limits.deadlineSeconds) {
            fail(Outcome::Deadline, "not done within " + secondsText(_limits.deadlineSeconds));
        } else {
            fail(Outcome::Stalled,
                 "nothing moved for " + secondsText(static_cast<double>(_limits.stallSeconds)));
        }
    } else if (_peer == Peer::Unit && (_status == 425 || _status == 426) && lastReplyIs(_status)) {
        // The unit says the data connection could not be opened or was lost on the way: the
        // link's trouble, which a second try may not meet, never the file's; said in its words.
        fail(Outcome::Failed, "the unit answered " + std::to_string(_status) +
                                  unitftp::replyTextOf(_negativeReply, _status));
    } else if (_peer == Peer::Unit && code == CURLE_PARTIAL_FILE && !isUnitRefusal(_status) &&
               _declaredSize > static_cast<long long>(_received)) {
        // The unit closed the file's data connection, orderly, short of the size it declared: its
        // word failed, not the network (a cut connection is a receive error), and a second try
        // would hear the same.
        fail(Outcome::Refused, "the unit declared " + std::to_string(_declaredSize) + " bytes and sent " +
                                   std::to_string(_received));
    } else if (_peer == Peer::Unit && (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR) &&
               !unansweredCommand().empty()) {
        // The connection ended where an answer was due: said as what the unit did, never as the
        // library's guess, and never as a refusal of an earlier reply's.
        fail(Outcome::Failed, connectionLostText());
    } else if (_peer == Peer::Unit && _replies.empty() && !_peerAnswered && _openedConnection &&
               (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING ||
                code == CURLE_WEIRD_SERVER_REPLY)) {
        // The unit took the connection and closed it before it said a word.
        fail(Outcome::Failed, "the unit closed the connection before its greeting");
    } else if (_peer == Peer::Unit && isUnitRefusal(_status)) {
        // The unit answered no, and says why. Its word for good is said the same on a second try;
        // a passing one (a 4xx, a full disk, "550 File busy.") may pass.
        fail(refusalOutcome(_status, _negativeReply),
             "the unit refused: " + std::to_string(_status) + unitftp::replyTextOf(_negativeReply, _status));
    } else if (_peer == Peer::Store && code == CURLE_UNSUPPORTED_PROTOCOL) {
        // What the library calls an unsupported protocol here is an answer that is no HTTP at all.
        fail(Outcome::Failed, storeredirects::goesThroughProxy(_proxy.enabled, _url)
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

std::string CurlTransfer::proxyNamed() const {
    // An address that names its own port (or an IPv6 one, in brackets) is said as it was set.
    const long port = _proxy.host.find(':') == std::string::npos ? proxyPortOf(_proxy.port) : 0;
    return "the proxy " + _proxy.host + (port ? ":" + std::to_string(port) : "");
}

bool CurlTransfer::proxyRefusedLogin() const {
    // A plain request is answered by the proxy itself; a tunnel's CONNECT answer is kept apart.
    long tunnel = 0;
    if (_handle && curl_easy_getinfo(_handle, CURLINFO_HTTP_CONNECTCODE, &tunnel) != CURLE_OK) tunnel = 0;
    return _status == 407 || tunnel == 407;
}

CurlTransfer::Outcome CurlTransfer::refusalOutcome(long code, std::string const& line) {
    unitreplies::Meaning const meaning = unitreplies::meaningOf(code, line);
    return meaning == unitreplies::Meaning::Refused || meaning == unitreplies::Meaning::LacksCommand
               ? Outcome::Refused
               : Outcome::Failed;
}

bool CurlTransfer::lastReplyIs(long code) const {
    return _negativeReply.compare(0, 3, std::to_string(code)) == 0;
}

std::string CurlTransfer::lastCommand(std::string const& prefix) const {
    for (auto entry = _replies.rbegin(); entry != _replies.rend(); ++entry)
        if (entry->command.compare(0, prefix.size(), prefix) == 0) return entry->command;
    return {};
}

std::string CurlTransfer::unansweredCommand() const {
    if (_peer != Peer::Unit || _replies.empty() || _replies.back().code != 0) return {};
    std::string const& command = _replies.back().command;
    return command.substr(0, command.find(' '));
}

std::string CurlTransfer::connectionLostText() const {
    std::string const command = unansweredCommand();
    std::string text = "the unit closed the connection without answering " + PeerText::escaped(command);
    // The unit may hold the whole file: that is said, never that it did not reach the unit.
    if (command == "STOR" && _uploading && _sendSize > 0 && _sent == _sendSize)
        text += ", after all " + std::to_string(_sendSize) + " bytes were sent";
    return text;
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
    if (self._peer == Peer::Unit && type == CURLINFO_HEADER_OUT) {
        std::string command(data, size);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        if (command.compare(0, 5, "PASS ") == 0) command = "PASS";
        if (command.compare(0, 5, "STOR ") == 0) self._storeSent = true;
        self._replies.push_back({std::move(command), 0, {}});
    }
    // The final line of a reply ("213 ..." after any "213-..." lines) answers the last command. A
    // negative reply is kept, told by its reason lines, for the failure's text: a closing "221"
    // after it must not replace it.
    bool const replyEnded = self._peer == Peer::Unit && type == CURLINFO_HEADER_IN &&
                            self._replyLines.take(unitftp::replyLine(data, size));
    if (replyEnded && self._replyLines.code() >= 400 && self._replyLines.code() <= 599)
        self._negativeReply = self._replyLines.line();
    if (replyEnded && !self._replies.empty() && self._replies.back().code == 0) {
        long const code = self._replyLines.code();
        Reply& reply = self._replies.back();
        if (code < 200) {
            // Preliminary: the unit opens the file and takes the data.
            if (reply.command.compare(0, 5, "STOR ") == 0 && !self._storeBegan) {
                self._storeBegan = true;
                if (self._storeBeganHook) self._storeBeganHook();
            }
        } else {
            reply.code = code;
            reply.line = self._replyLines.line();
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
    if (self._endData) return 0;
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
    if (self._endData) {
        // Cancelled already: the unit is given a while to end its STOR and answer it.
        return std::chrono::steady_clock::now() - self._cancelledAt < kFinalReplyGrace() ? 0 : 1;
    }
    if (goOn) return 0;
    self._cancelled = true;
    if (self._peer == Peer::Unit && self._uploading && self._storeSent) {
        // Once the STOR went out, the data is ended rather than cut: the library then reads the
        // unit's answer to the STOR, so the unit has ended it before the removal asks, and with a
        // short file it never sends the rename.
        self._endData = true;
        self._cancelledAt = std::chrono::steady_clock::now();
        return 0;
    }
    return 1;
}
