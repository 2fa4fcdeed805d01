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
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ConsoleProtocol.h"
#include "DeviceInfo.h"
#include "KivString.h"
#include "NetPath.h"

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
    /// Applies the lines that were received when it starts (later ones wait for the next call), then,
    /// once the received lines are all applied after a lost connection, resets every mirror (marks
    /// cleared, 6 and 7 fire), empties the output queue and subscribes the mirrors again.
    void process() override;

    bool isConnected() const override { return _loggedIn; }
    int getStatus() const override;
    /// Also ends a refusal: a connection waiting after a refused login retries at once.
    void setUserAndPassword(OV4::KivString const& user, OV4::KivString const& password) override;

    // --- Timing (defaults 1 s and 5 s; tests shorten them) ---
    /// Pause before reconnecting after a loss or a failed connect.
    void setRetryInterval(std::chrono::milliseconds interval) { _retryInterval = interval.count(); }
    /// How long one connect attempt may take.
    void setConnectTimeout(std::chrono::milliseconds timeout) { _connectTimeout = timeout.count(); }

    // --- Output queue (callers hold the manager's mutex) ---
    void sendMsgToOutputQueue(OV4::KivString const& line);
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
    std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> liveMirrors() const;
    void resetAfterLostConnection();

    // I/O threads.
    void startIOThreads();
    void stopIOThreads();
    void deviceInputThread();
    SessionEnd runSession();
    SessionEnd runIpcSession();
    SessionEnd readLines(OV4::KivStream& stream, OV4::KivSocket& socket);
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
    std::mutex _inputMutex;
    std::mutex _outputMutex;
    std::condition_variable _outputReady;
    std::atomic<bool> _resetDone{false};
    std::atomic<bool> _needsReset{false};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _loggedIn{false};
    std::atomic<bool> _loginRefused{false};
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
    bool _processing = false;
    std::deque<OV4::KivString> _batch;
    std::vector<ConsoleString> _tokens;
    OV4::KivString _pathText;
    NetPath _path;
    OV4::KivString _line;
    std::shared_ptr<TarnhollowConsoleGuiSV> _choiceTarget;  ///< mirror whose list of choices is open
};

}  // namespace Tarnhollow
