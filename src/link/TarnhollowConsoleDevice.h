// TarnhollowConsoleDevice: the connection to one unit's console.
//
// Owns the table of mirrors (by node-less path, held weakly), the queue of received lines and the
// queue of lines to write. `process` (GUI thread, under the manager's mutex) applies the received
// lines to the mirrors and, after a lost connection, resets and resubscribes them. Mirrors queue
// their lines with sendMsgToOutputQueue / sendMsgToAsyncOutputQueue.
//
// Once started, an input thread connects (TCP, port "19272"), logs in, reads lines into the input
// queue and reconnects after a loss; an output thread per session writes the output queue. The
// threads never take the manager's mutex: they meet the rest only through the two queues (each
// with its own lock: pushReceivedLine, popOutputLine), connectionLost and atomic flags. Tests drive
// an unstarted connection through the same calls, with no network.
//
// Bounds between the network and the screen: the input thread stops reading while the received
// lines waiting hold more than kInputQueueLines or kInputQueueBytes (TCP then slows the unit); a
// line queued past kOutputQueueLines or kOutputQueueBytes is dropped and traced; one `process`
// stops after its frame budget (the rest waits, in order); a list of choices past kChoiceEntries
// or kChoiceBytes is dropped. A unit that leaves a meter poll unanswered for the poll time-out, or
// that TCP keepalive finds gone, loses its connection, which then reconnects as after any loss.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/values/KivString.h"
#include "link/ConsoleProtocol.h"
#include "link/DeviceInfo.h"
#include "link/NetPath.h"

namespace OV4 {
class KivSocket;  // byte socket of one session
class KivStream;  // buffered stream over it
}  // namespace OV4

namespace Tarnhollow {

class TarnhollowConsoleGuiSV;  // the mirrors it owns weakly

class TarnhollowConsoleDevice : public DeviceInfo {
public:
    /// `node` names the unit (only its node is used); `service` is the port text, "19272".
    TarnhollowConsoleDevice(ControllerManager& manager, NetPath const& node, std::string const& service);
    ~TarnhollowConsoleDevice() override;

    // --- DeviceInfo ---
    /// The live mirror of the node-less path, or a new one with `flags`. A raw data type other than
    /// GuiSV::kKeepRawDataType (129) is applied to the mirror, new or not.
    std::shared_ptr<GuiSV> getSV(std::shared_ptr<DeviceInfo> const& self, NetPath const& path, uint32_t flags,
                                 int rawDataType) override;
    void resubscribeAll() override;
    /// Subscribes the mirrors, then starts the input thread (once).
    void start() override;
    /// Forgets the mirrors and the open list, then ends the I/O threads; returns promptly in every
    /// state (connecting, logging in, logged in, waiting to retry).
    void stop() override;
    /// Applies the lines that were received when it starts, until the frame budget runs out (the
    /// rest, and later ones, wait for the next calls, in order), then, once the received lines are
    /// all applied after a lost connection, resets every mirror (marks cleared, 6 and 7 fire),
    /// empties the output queue and subscribes the mirrors again. Drops the connection when a poll
    /// has gone unanswered for the poll time-out.
    void process() override;

    bool isConnected() const override { return _loggedIn; }
    int getStatus() const override;
    int getConnectFailure() const override { return _connectFailure; }
    /// Also ends a refusal: a connection waiting after a refused login retries at once.
    void setUserAndPassword(OV4::KivString const& user, OV4::KivString const& password) override;

    // --- Login line ---
    /// Whether the password can go on the login line: anything but CR, LF and NUL (blanks too).
    static bool canSendPassword(OV4::KivString const& password);
    /// "connect " + user + " " + password + LF, or false when the credentials cannot go on one line
    /// as the unit reads it: the user name ends at the first blank, the password at the line's end.
    /// Credentials refused here are never sent; the login counts as refused.
    static bool loginLine(OV4::KivString const& user, OV4::KivString const& password, std::string& line);

    // --- Bounds ---
    static constexpr size_t kInputQueueLines = 20000;
    static constexpr size_t kInputQueueBytes = 4u << 20;
    static constexpr size_t kOutputQueueLines = 10000;
    static constexpr size_t kOutputQueueBytes = 4u << 20;
    static constexpr size_t kChoiceEntries = 10000;
    static constexpr size_t kChoiceBytes = 1u << 20;
    static constexpr std::chrono::milliseconds kFrameBudget{8};
    static constexpr std::chrono::milliseconds kPollTimeout{5000};
    /// TCP keepalive on the console socket: probes after this long without traffic, this far apart,
    /// and this many unanswered before the kernel drops the connection.
    static constexpr int kKeepAliveIdleSeconds = 5;
    static constexpr int kKeepAliveIntervalSeconds = 1;
    static constexpr int kKeepAliveProbes = 3;

    using Clock = std::chrono::steady_clock;
    /// The clock of the frame budget and the poll time-out; tests step their own. Set before start.
    void setClock(std::function<Clock::time_point()> clock) { _clock = std::move(clock); }
    /// How long one `process` may apply lines before leaving the rest for the next frame.
    void setFrameBudget(std::chrono::microseconds budget) { _frameBudget = budget; }
    /// How long a meter poll may stay unanswered, with nothing at all received, before the
    /// connection counts as lost.
    void setPollTimeout(std::chrono::milliseconds timeout) { _pollTimeout = timeout; }

    /// Received lines not yet applied (GUI thread).
    size_t pendingInputLines();
    /// Bytes of the received lines waiting in the input queue (any thread).
    size_t inputQueueBytes() const { return _inputBytes; }
    size_t outputQueueLines();

    // --- Timing (defaults 1 s and 5 s; tests shorten them) ---
    /// Pause before reconnecting after a loss or a failed connect.
    void setRetryInterval(std::chrono::milliseconds interval) { _retryInterval = interval.count(); }
    /// How long one connect attempt may take.
    void setConnectTimeout(std::chrono::milliseconds timeout) { _connectTimeout = timeout.count(); }

    // --- Output queue (callers hold the manager's mutex) ---
    /// False when the line was dropped (the queue is full).
    bool sendMsgToOutputQueue(OV4::KivString const& line);
    /// Drops the line, with "ASYNCGET duplication!" on standard output and the trace, when an
    /// identical one is still waiting.
    void sendMsgToAsyncOutputQueue(OV4::KivString const& line);

    // --- I/O side ---
    /// Queues one line as read from the unit (LF included).
    void pushReceivedLine(OV4::KivString line);
    /// Takes the oldest line waiting to be written; false when there is none.
    bool popOutputLine(OV4::KivString& line);
    /// The connection went down: the next `process` that finds no received line left resets the
    /// mirrors. After a refused login the reconnection need not wait for that reset.
    void connectionLost(bool loginRefused = false);
    /// Whether the reset after the last lost connection has run.
    bool isResetDone() const { return _resetDone; }

    // --- For the mirrors ---
    /// Scratch line the mirrors compose into before queueing a copy (under the manager's mutex).
    OV4::KivString& lineBuffer() { return _line; }
    /// Sends a diagnostic text to the manager's trace callback.
    void trace(std::string const& text) const;

    std::string const& getHost() const { return _host; }
    std::string const& getService() const { return _service; }

private:
    using MirrorTable = std::unordered_map<NetPath, std::weak_ptr<TarnhollowConsoleGuiSV>, NetPathHash>;
    enum class SessionEnd { kLost, kRefused, kFatal };
    class SessionSocket;
    class OutputThread;

    void dispatchLine(OV4::KivString const& line);
    /// Appends a line to the open list of choices, or drops the list when it would pass its bounds.
    void addChoice(OV4::KivString const& line);
    /// Moves up to `most` received lines into the batch; false when none was waiting.
    bool takeReceivedLines(size_t most);
    Clock::time_point now() const { return _clock ? _clock() : Clock::now(); }
    /// Drops the connection when a poll went unanswered for the poll time-out.
    void watchPoll();
    /// Whether a live mirror still waits for the reply to its poll.
    bool anyPollInFlight() const;
    /// Shuts the session's socket down; the input thread then sees a lost connection.
    void dropSession(std::string const& why);
    /// Whether the output queue can take `line`; traces the first refusal of a run of them.
    bool outputHasRoom(OV4::KivString const& line);
    std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> liveMirrors() const;
    void resetAfterLostConnection();

    // I/O threads.
    void startIOThreads();
    void stopIOThreads();
    void deviceInputThread();
    SessionEnd runSession();
    SessionEnd runIpcSession();
    SessionEnd readLines(OV4::KivStream& stream, OV4::KivSocket& socket);
    /// Waits while the input queue is full; returns at once when stop is requested or the socket
    /// closes.
    void waitForInputRoom(OV4::KivSocket& socket);
    void deviceOutputThread(OV4::KivStream& stream, OV4::KivSocket& socket);
    void callWork() const;
    void wake();
    /// Waits until `done` holds or stop is requested.
    template <class Done>
    void waitUntil(Done done);
    /// Waits this long unless stop is requested first.
    void pause(long long milliseconds);
    /// Marks the login refused unless newer credentials arrived while it was being refused.
    void refuseLogin();

    std::string _host;
    std::string _service;
    MirrorTable _mirrors;
    std::deque<OV4::KivString> _inputQueue;
    std::deque<OV4::KivString> _outputQueue;
    std::atomic<size_t> _inputBytes{0};  ///< written under _inputMutex
    size_t _outputBytes = 0;             ///< guarded by _outputMutex
    bool _outputOverflowing = false;     ///< guarded by _outputMutex: a drop was traced
    std::atomic<unsigned long long> _receivedLines{0};
    std::mutex _inputMutex;
    std::mutex _outputMutex;
    std::condition_variable _outputReady;
    std::condition_variable _inputRoom;  ///< with _inputMutex: the input queue has room again
    std::atomic<bool> _resetDone{false};
    std::atomic<bool> _needsReset{false};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _loggedIn{false};
    std::atomic<bool> _loginRefused{false};
    std::atomic<int> _connectFailure{CONNECT_NO_FAILURE};
    /// Counts setUserAndPassword calls, so a refusal cannot swallow credentials that came after it.
    std::atomic<unsigned> _credentials{0};
    unsigned _sessionCredentials = 0;  ///< input thread only: the count the session logged in with
    std::atomic<long long> _retryInterval{1000};
    std::atomic<long long> _connectTimeout{5000};
    std::thread _inputThread;
    bool _sessionEnding = false;  ///< guarded by _outputMutex: the output thread must end
    std::mutex _socketMutex;      ///< orders stop against publishing a session's socket
    OV4::KivSocket* _socket = nullptr;
    std::mutex _wakeMutex;  ///< the input thread's waits: retry, reset done, new credentials, stop
    std::condition_variable _wake;

    // Dispatch state (GUI thread, under the manager's mutex).
    std::function<Clock::time_point()> _clock;
    std::chrono::microseconds _frameBudget{kFrameBudget};
    std::chrono::milliseconds _pollTimeout{kPollTimeout};
    bool _pollPending = false;           ///< a poll went out and is not known to be answered
    Clock::time_point _pollSince;        ///< when that poll went out, or the last line after it
    unsigned long long _pollMark = 0;    ///< _receivedLines at _pollSince
    size_t _choiceEntries = 0;           ///< of the open list of choices
    size_t _choiceBytes = 0;
    bool _processing = false;
    std::deque<OV4::KivString> _batch;
    std::vector<ConsoleString> _tokens;
    OV4::KivString _pathText;
    NetPath _path;
    OV4::KivString _line;
    std::shared_ptr<TarnhollowConsoleGuiSV> _choiceTarget;  ///< mirror whose list of choices is open
};

}  // namespace Tarnhollow
