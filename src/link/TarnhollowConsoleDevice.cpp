#include "link/TarnhollowConsoleDevice.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cassert>
#include <cerrno>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "core/streams/KivSocketStream.h"
#include "link/BoostIPC.h"
#include "link/BoostSocket.h"
#include "link/ControllerManager.h"
#include "link/TarnhollowConsoleGuiSV.h"

namespace Tarnhollow {

namespace {
const char kDuplicateText[] = "ASYNCGET duplication!";
const char kIpcHost[] = "TarnhollowIPC";
const char kLoggedIn[] = "connect logged in as administrator\n";
const unsigned int kStreamBufferSize = 2000;
// A connect that waits on the network re-checks the stop flag this often.
const int kConnectSliceMs = 50;
// Lines taken out of the input queue at a time by process: few lock round trips, and the input
// thread sees room again soon.
const size_t kTakeChunk = 256;
// A reader held back by a full input queue re-checks its socket this often.
const auto kInputRoomSlice = std::chrono::milliseconds(100);
const char kOutputFullText[] = "Output queue full: lines dropped\n";

using boost::asio::ip::tcp;

bool holdsLineEnd(OV4::KivString const& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}
}  // namespace

bool TarnhollowConsoleDevice::canSendPassword(OV4::KivString const& password) {
    return !holdsLineEnd(password);
}

bool TarnhollowConsoleDevice::loginLine(OV4::KivString const& user, OV4::KivString const& password,
                                        std::string& line) {
    // The unit takes the user name up to the first blank and the password from there to the end of
    // the line, blanks included; only what ends the line early cannot go.
    if (user.find(' ') != std::string::npos || holdsLineEnd(user) || !canSendPassword(password)) return false;
    line = "connect " + user + " " + password + "\n";
    return true;
}

// ============================================================================================
// Construction
// ============================================================================================

TarnhollowConsoleDevice::TarnhollowConsoleDevice(ControllerManager& manager, NetPath const& node,
                                                 std::string const& service)
    : DeviceInfo(manager), _service(service), _mirrors(11) {
    OV4::KivString host;
    node.getNode(host);
    _host = host;
}

TarnhollowConsoleDevice::~TarnhollowConsoleDevice() {
    stopIOThreads();
}

// ============================================================================================
// Mirrors
// ============================================================================================

std::shared_ptr<GuiSV> TarnhollowConsoleDevice::getSV(std::shared_ptr<DeviceInfo> const& self,
                                                      NetPath const& path, uint32_t flags, int rawDataType) {
    assert(self.get() == this);
    NetPath key = path;
    key.clearNode();
    std::weak_ptr<TarnhollowConsoleGuiSV>& entry = _mirrors[key];
    std::shared_ptr<TarnhollowConsoleGuiSV> mirror = entry.lock();
    if (!mirror) {
        mirror = std::make_shared<TarnhollowConsoleGuiSV>(
            std::static_pointer_cast<TarnhollowConsoleDevice>(self), key, flags);
        entry = mirror;
    }
    if (rawDataType != GuiSV::kKeepRawDataType)
        mirror->setRawDataType(static_cast<OV4::KivDataType>(rawDataType));
    return mirror;
}

std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> TarnhollowConsoleDevice::liveMirrors() const {
    // A copy with strong references: callbacks fired during a walk may call getSV (which grows the
    // table) or drop a mirror's last binding.
    std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> live;
    live.reserve(_mirrors.size());
    for (const auto& entry : _mirrors) {
        if (auto mirror = entry.second.lock()) live.push_back(std::move(mirror));
    }
    return live;
}

void TarnhollowConsoleDevice::resubscribeAll() {
    for (const auto& mirror : liveMirrors()) mirror->resubscribe();
}

void TarnhollowConsoleDevice::start() {
    startIOThreads();
}

void TarnhollowConsoleDevice::stop() {
    _mirrors.clear();
    _choiceTarget.reset();
    stopIOThreads();
}

size_t TarnhollowConsoleDevice::pendingInputLines() {
    std::lock_guard<std::mutex> lock(_inputMutex);
    return _batch.size() + _inputQueue.size();
}

size_t TarnhollowConsoleDevice::outputQueueLines() {
    std::lock_guard<std::mutex> lock(_outputMutex);
    return _outputQueue.size();
}

int TarnhollowConsoleDevice::getStatus() const {
    if (_loggedIn) return STATUS_LOGGED_IN;
    return _loginRefused ? STATUS_LOGIN_REFUSED : STATUS_NOT_LOGGED_IN;
}

void TarnhollowConsoleDevice::setUserAndPassword(OV4::KivString const& user, OV4::KivString const& password) {
    DeviceInfo::setUserAndPassword(user, password);
    {
        std::lock_guard<std::mutex> lock(_wakeMutex);
        ++_credentials;
        _loginRefused = false;
    }
    _wake.notify_all();
}

void TarnhollowConsoleDevice::refuseLogin() {
    std::lock_guard<std::mutex> lock(_wakeMutex);
    if (_credentials == _sessionCredentials) _loginRefused = true;
}

// ============================================================================================
// Queues
// ============================================================================================

bool TarnhollowConsoleDevice::outputHasRoom(OV4::KivString const& line) {
    if (_outputQueue.size() < kOutputQueueLines && _outputBytes + line.size() <= kOutputQueueBytes) {
        _outputOverflowing = false;
        return true;
    }
    // A unit that has stopped reading: the GUI thread must not block, and the queue must not grow
    // with every frame. The poll time-out then drops the connection, and the reconnection
    // subscribes every mirror afresh.
    if (!_outputOverflowing) trace(kOutputFullText);
    _outputOverflowing = true;
    return false;
}

bool TarnhollowConsoleDevice::sendMsgToOutputQueue(OV4::KivString const& line) {
    std::lock_guard<std::mutex> lock(_outputMutex);
    const bool queued = outputHasRoom(line);
    if (queued) {
        _outputQueue.push_back(line);
        _outputBytes += line.size();
    }
    _outputReady.notify_one();
    return queued;
}

void TarnhollowConsoleDevice::sendMsgToAsyncOutputQueue(OV4::KivString const& line) {
    {
        std::lock_guard<std::mutex> lock(_outputMutex);
        if (std::find(_outputQueue.begin(), _outputQueue.end(), line) != _outputQueue.end()) {
            diag::info(kDuplicateText);
            trace(kDuplicateText);
        } else if (outputHasRoom(line)) {
            _outputQueue.push_back(line);
            _outputBytes += line.size();
        }
        _outputReady.notify_one();
    }
    // Polls are what shows a unit is still there: the first one after the last line received
    // starts the poll time-out.
    if (!_pollPending) {
        _pollPending = true;
        _pollSince = now();
        _pollMark = _receivedLines;
    }
}

void TarnhollowConsoleDevice::pushReceivedLine(OV4::KivString line) {
    {
        std::lock_guard<std::mutex> lock(_inputMutex);
        _inputBytes += line.size();
        _inputQueue.push_back(std::move(line));
    }
    ++_receivedLines;
}

bool TarnhollowConsoleDevice::popOutputLine(OV4::KivString& line) {
    std::lock_guard<std::mutex> lock(_outputMutex);
    if (_outputQueue.empty()) return false;
    line = std::move(_outputQueue.front());
    _outputQueue.pop_front();
    _outputBytes -= line.size();
    return true;
}

void TarnhollowConsoleDevice::connectionLost(bool loginRefused) {
    // "Reset done" first: a reset that runs between the two writes then finds nothing to do yet,
    // instead of leaving "reset done" false for good.
    _resetDone = loginRefused;
    _needsReset = true;
}

void TarnhollowConsoleDevice::trace(std::string const& text) const {
    if (_manager.traceCallback) _manager.traceCallback(text);
}

// ============================================================================================
// Dispatch
// ============================================================================================

void TarnhollowConsoleDevice::process() {
    // A callback that calls process again would clobber the line being applied; the outer call goes
    // on with the lines anyway.
    if (_processing) return;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(_processing);

    // Only the lines present now, and only for the frame's budget: a fast unit answering auto-poll
    // meters, or one flooding reports, would otherwise keep this loop, and the frame, going for
    // ever. Lines left over wait in _batch, ahead of any received later.
    const Clock::time_point start = now();
    size_t left = pendingInputLines();
    while (left > 0) {
        if (_batch.empty() && !takeReceivedLines(left)) break;
        const OV4::KivString line = std::move(_batch.front());
        _batch.pop_front();
        --left;
        try {
            dispatchLine(line);
        } catch (std::exception const& e) {
            trace(std::string("EXCEPTION in deviceInputThread() : )") + PeerText::escaped(e.what()));
        }
        if (now() - start >= _frameBudget) break;
    }

    watchPoll();
    if (_needsReset && pendingInputLines() == 0) resetAfterLostConnection();
}

bool TarnhollowConsoleDevice::takeReceivedLines(size_t most) {
    {
        std::lock_guard<std::mutex> lock(_inputMutex);
        const size_t n = std::min({most, kTakeChunk, _inputQueue.size()});
        if (n == 0) return false;
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            bytes += _inputQueue.front().size();
            _batch.push_back(std::move(_inputQueue.front()));
            _inputQueue.pop_front();
        }
        _inputBytes -= bytes;
    }
    _inputRoom.notify_all();
    return true;
}

void TarnhollowConsoleDevice::watchPoll() {
    if (!_pollPending) return;
    // Only the poll's reply ends the watch. Any other line proves the unit alive, but a reply to
    // an earlier request can arrive just after the poll went out; the waiting meter then sends
    // nothing more that could start the watch again, so the time runs on from that line.
    if (!anyPollInFlight()) {
        _pollPending = false;
        return;
    }
    if (_receivedLines != _pollMark) {
        _pollMark = _receivedLines;
        _pollSince = now();
        return;
    }
    // A poll queued before the login, or while the unit was away, is timed from the login on.
    if (!_loggedIn) {
        _pollSince = now();
        return;
    }
    if (now() - _pollSince < _pollTimeout) return;
    _pollPending = false;
    dropSession("No answer from the unit for " + std::to_string(_pollTimeout.count()) +
                " ms: connection lost\n");
}

bool TarnhollowConsoleDevice::anyPollInFlight() const {
    for (auto const& entry : _mirrors) {
        const std::shared_ptr<TarnhollowConsoleGuiSV> mirror = entry.second.lock();
        if (mirror && mirror->hasPollInFlight()) return true;
    }
    return false;
}

void TarnhollowConsoleDevice::dropSession(std::string const& why) {
    trace(why);
    std::lock_guard<std::mutex> lock(_socketMutex);
    if (_socket) _socket->close();
}

void TarnhollowConsoleDevice::dispatchLine(OV4::KivString const& line) {
    _tokens.clear();
    consoleTokenise(line, _tokens);
    const ConsoleCommand command = classifyConsoleLine(_tokens);

    if (_choiceTarget) {
        if (_tokens.size() == 1 && _tokens[0] == "endlc") {
            const std::shared_ptr<TarnhollowConsoleGuiSV> target = std::move(_choiceTarget);
            _choiceTarget.reset();
            target->fireCallbacks(SV_ASPECT_ENUMS, SV_ASPECT_ENUMS);
        } else {
            // Every line inside a list is a choice, and is then handled like any other line.
            addChoice(line);
        }
    }

    const bool opensList = command == CONSOLE_NONE && _tokens.size() >= 2 && _tokens[0] == "lc";
    if (command == CONSOLE_NONE && !opensList) return;

    _tokens[1].copyTo(_pathText);
    _path.parse(_pathText, NetPath::NP_CONSOLE, false);
    _path.clearNode();
    auto it = _mirrors.find(_path);
    if (it == _mirrors.end()) return;
    // Held for the whole line: its callbacks may drop the last binding of the mirror.
    std::shared_ptr<TarnhollowConsoleGuiSV> mirror = it->second.lock();
    if (!mirror) {
        _mirrors.erase(it);
        return;
    }
    if (opensList) {
        mirror->openChoiceList();
        _choiceTarget = std::move(mirror);
        _choiceEntries = 0;
        _choiceBytes = 0;
        return;
    }
    const NetPathElement sv = _path.getElements()[3];
    const bool hasSV = sv.getType() == NetPathElement::NP_SV && sv.getLength() > 0;
    mirror->applyLine(command, aspectOfPathToken(_tokens[1], hasSV), _tokens);
}

void TarnhollowConsoleDevice::addChoice(OV4::KivString const& line) {
    OV4::KivString entry = choiceEntry(line);
    if (_choiceEntries < kChoiceEntries && _choiceBytes + entry.size() <= kChoiceBytes) {
        ++_choiceEntries;
        _choiceBytes += entry.size();
        _choiceTarget->appendChoice(entry);
        return;
    }
    // A list that never ends would otherwise take every later line as a choice. Its entries go,
    // nothing is reported, and later lines are ordinary lines again.
    _choiceTarget->openChoiceList();
    trace("List of choices for " + PeerText::escaped(_choiceTarget->getPathText()) + " dropped: more than " +
          std::to_string(kChoiceEntries) + " entries or " + std::to_string(kChoiceBytes) + " bytes\n");
    _choiceTarget.reset();
}

void TarnhollowConsoleDevice::resetAfterLostConnection() {
    _needsReset = false;
    for (const auto& mirror : liveMirrors()) {
        try {
            mirror->reset(false);
        } catch (std::exception const& e) {
            // One failing callback must not keep the other mirrors from being reset, nor the
            // connection from coming back.
            trace(std::string("EXCEPTION in reset : ") + PeerText::escaped(e.what()));
        }
    }
    {
        std::lock_guard<std::mutex> lock(_outputMutex);
        _outputQueue.clear();
        _outputBytes = 0;
    }
    _choiceTarget.reset();
    _pollPending = false;
    resubscribeAll();
    _resetDone = true;
    wake();
}

// ============================================================================================
// I/O threads
// ============================================================================================

/// Publishes a session's socket for the duration of the session, so that stop can shut it down.
class TarnhollowConsoleDevice::SessionSocket {
public:
    SessionSocket(TarnhollowConsoleDevice& device, OV4::KivSocket& socket) : _device(device) {
        std::lock_guard<std::mutex> lock(_device._socketMutex);
        _device._socket = &socket;
        if (_device._stop) socket.close();
    }
    ~SessionSocket() {
        std::lock_guard<std::mutex> lock(_device._socketMutex);
        _device._socket = nullptr;
    }

private:
    TarnhollowConsoleDevice& _device;
};

/// The output thread of one session; however the session ends, the socket is closed and the
/// thread joined before the stream and the socket go.
class TarnhollowConsoleDevice::OutputThread {
public:
    OutputThread(TarnhollowConsoleDevice& device, OV4::KivStream& stream, OV4::KivSocket& socket)
        : _device(device), _socket(socket) {
        {
            std::lock_guard<std::mutex> lock(_device._outputMutex);
            _device._sessionEnding = false;
        }
        _thread = std::thread([this, &stream] { _device.deviceOutputThread(stream, _socket); });
    }
    ~OutputThread() {
        _socket.close();
        {
            std::lock_guard<std::mutex> lock(_device._outputMutex);
            _device._sessionEnding = true;
        }
        _device._outputReady.notify_all();
        _thread.join();
    }

private:
    TarnhollowConsoleDevice& _device;
    OV4::KivSocket& _socket;
    std::thread _thread;
};

void TarnhollowConsoleDevice::startIOThreads() {
    resubscribeAll();
    if (!_inputThread.joinable()) _inputThread = std::thread([this] { deviceInputThread(); });
}

void TarnhollowConsoleDevice::stopIOThreads() {
    {
        std::lock_guard<std::mutex> lock(_socketMutex);
        _stop = true;
        if (_socket) _socket->close();
    }
    wake();
    { std::lock_guard<std::mutex> lock(_inputMutex); }
    _inputRoom.notify_all();
    if (_inputThread.joinable()) _inputThread.join();
}

void TarnhollowConsoleDevice::wake() {
    { std::lock_guard<std::mutex> lock(_wakeMutex); }
    _wake.notify_all();
}

template <class Done>
void TarnhollowConsoleDevice::waitUntil(Done done) {
    std::unique_lock<std::mutex> lock(_wakeMutex);
    _wake.wait(lock, [&] { return _stop || done(); });
}

void TarnhollowConsoleDevice::pause(long long milliseconds) {
    std::unique_lock<std::mutex> lock(_wakeMutex);
    _wake.wait_for(lock, std::chrono::milliseconds(std::max(0LL, milliseconds)),
                   [this] { return _stop.load(); });
}

void TarnhollowConsoleDevice::callWork() const {
    try {
        if (_manager.workCallback) _manager.workCallback();
    } catch (...) {
        // The application's work callback only signals; a failing one must not end the link.
    }
}

void TarnhollowConsoleDevice::deviceInputThread() {
    trace("deviceInputThread() - Started.\n");
    while (!_stop) {
        SessionEnd end;
        try {
            end = runSession();
        } catch (std::exception const& e) {
            // Resolving, socket options, the login exchange and anything unexpected have no retry:
            // the connection stays not logged in until the manager drops it.
            trace(std::string("EXCEPTION in deviceInputThread() : ") + PeerText::escaped(e.what()));
            end = SessionEnd::kFatal;
        }
        _loggedIn = false;
        if (end == SessionEnd::kFatal || _stop) break;

        const bool refused = end == SessionEnd::kRefused;
        connectionLost(refused);
        callWork();
        if (refused) {
            // The same credentials would be refused again: wait for new ones.
            waitUntil([this] { return _credentials != _sessionCredentials; });
        } else {
            pause(_retryInterval);
            waitUntil([this] { return _resetDone.load(); });
        }
        if (_stop) break;
        trace("Retrying connection\n");
    }
    trace("deviceInputThread() exited.\n");
}

TarnhollowConsoleDevice::SessionEnd TarnhollowConsoleDevice::runSession() {
    // The count before the credentials: if they change in between, the newer ones are simply tried
    // once more.
    _sessionCredentials = _credentials;
    OV4::KivString user, password;
    getUserAndPassword(user, password);
    std::string login;
    if (!loginLine(user, password, login)) {
        trace("Login refused: a blank in the user name, or a CR, LF or NUL in the user name or password\n");
        refuseLogin();
        return SessionEnd::kRefused;
    }
    if (_host == kIpcHost) return runIpcSession();

    // Each session has its own event loop, socket and stream: bytes left over from the last session
    // must not become this one's greeting or login reply.
    boost::asio::io_context io;
    tcp::resolver resolver(io);
    boost::system::error_code ec;
    boost::asio::ip::make_address(_host, ec);
    const auto flags =
        ec ? tcp::resolver::address_configured : tcp::resolver::numeric_host | tcp::resolver::numeric_service;
    const auto endpoints = resolver.resolve(_host, _service, flags);

    std::unique_ptr<tcp::socket> connected;
    for (const auto& entry : endpoints) {
        if (_stop) return SessionEnd::kLost;
        auto socket = std::make_unique<tcp::socket>(io);
        socket->open(entry.endpoint().protocol(), ec);
        if (ec) continue;
        const int fd = socket->native_handle();
        const int flagsBefore = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flagsBefore | O_NONBLOCK);
        bool ok = ::connect(fd, entry.endpoint().data(), entry.endpoint().size()) == 0;
        int error = ok ? 0 : errno;
        if (!ok && errno == EINPROGRESS) {
            error = ETIMEDOUT;
            // Not a blocking connect: a unit that never answers the SYN would hold stop for minutes.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(_connectTimeout);
            while (!_stop) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd p{fd, POLLOUT, 0};
                const int r =
                    ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kConnectSliceMs)));
                if (r < 0 && errno != EINTR) break;
                if (r <= 0) continue;
                error = 0;
                socklen_t length = sizeof error;
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                break;
            }
        }
        ::fcntl(fd, F_SETFL, flagsBefore);
        if (ok) {
            connected = std::move(socket);
            break;
        }
        _connectFailure = error == ECONNREFUSED ? CONNECT_REFUSED : CONNECT_NO_ANSWER;
    }
    if (!connected) return SessionEnd::kLost;
    _connectFailure = CONNECT_NO_FAILURE;

    connected->set_option(tcp::no_delay(true));
    connected->set_option(boost::asio::socket_base::keep_alive(true));
    // The default keepalive waits two hours: a unit whose power or cable went would show its last
    // values as live all that time.
    const int fd = connected->native_handle();
    const int keepAlive[][2] = {{TCP_KEEPIDLE, kKeepAliveIdleSeconds},
                                {TCP_KEEPINTVL, kKeepAliveIntervalSeconds},
                                {TCP_KEEPCNT, kKeepAliveProbes}};
    for (const auto& option : keepAlive) {
        if (::setsockopt(fd, IPPROTO_TCP, option[0], &option[1], sizeof option[1]) != 0)
            trace("Cannot set TCP keepalive timing\n");
    }
    OV4::BoostSocket socket(std::move(connected));
    SessionSocket published(*this, socket);
    OV4::KivSocketStream stream(socket, kStreamBufferSize, kStreamBufferSize);

    std::string line;
    stream.readLine(line, '\n');  // the greeting says nothing the system uses
    stream.write(login.data(), static_cast<unsigned int>(login.size()));
    stream.flush();
    stream.readLine(line, '\n');
    if (line != kLoggedIn) {
        refuseLogin();
        return SessionEnd::kRefused;
    }
    _loginRefused = false;
    _loggedIn = true;
    return readLines(stream, socket);
}

TarnhollowConsoleDevice::SessionEnd TarnhollowConsoleDevice::runIpcSession() {
    // The local stub carries nothing: logged in at once, its read loop ends at once, and the
    // connection keeps retrying.
    OV4::BoostIPC ipc("Model", false);
    ipc.connect();
    _loginRefused = false;
    _loggedIn = true;
    OV4::KivSocketStream stream(ipc, kStreamBufferSize, kStreamBufferSize);
    return readLines(stream, ipc);
}

TarnhollowConsoleDevice::SessionEnd TarnhollowConsoleDevice::readLines(OV4::KivStream& stream,
                                                                       OV4::KivSocket& socket) {
    OutputThread output(*this, stream, socket);
    std::string line;
    try {
        while (socket.isOpen()) {
            waitForInputRoom(socket);
            stream.readLine(line, '\n');
            pushReceivedLine(OV4::KivString(std::move(line)));
            callWork();
        }
    } catch (OV4::OV4Exception const& e) {
        // The unit closed the connection, the socket failed, or stop shut it down.
        trace(std::string("EXCEPTION in deviceInputThread() : ") + PeerText::escaped(e.what()));
    }
    return SessionEnd::kLost;
}

void TarnhollowConsoleDevice::waitForInputRoom(OV4::KivSocket& socket) {
    // Not reading is the back-pressure: the kernel's buffers fill and TCP slows the unit down.
    std::unique_lock<std::mutex> lock(_inputMutex);
    while (!_stop && socket.isOpen() &&
           (_inputQueue.size() >= kInputQueueLines || _inputBytes >= kInputQueueBytes)) {
        _inputRoom.wait_for(lock, kInputRoomSlice);
    }
}

void TarnhollowConsoleDevice::deviceOutputThread(OV4::KivStream& stream, OV4::KivSocket& socket) {
    trace("deviceOutputThread() - Started.\n");
    try {
        for (;;) {
            OV4::KivString line;
            {
                std::unique_lock<std::mutex> lock(_outputMutex);
                _outputReady.wait(lock, [this] { return _sessionEnding || !_outputQueue.empty(); });
                if (_sessionEnding || !socket.isOpen()) break;
                line = std::move(_outputQueue.front());
                _outputQueue.pop_front();
                _outputBytes -= line.size();
            }
            stream.write(line.data(), static_cast<unsigned int>(line.size()));
            stream.flush();
        }
    } catch (std::exception const& e) {
        trace(std::string("EXCEPTION in deviceOutputThread() : ") + PeerText::escaped(e.what()));
    }
    socket.close();
    trace("deviceOutputThread() exited.\n");
}

}  // namespace Tarnhollow
