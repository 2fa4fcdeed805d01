// TarnhollowConsoleDevice: the connection to one unit's console.
//
// Owns the table of mirrors (by node-less path, held weakly), the queue of received lines and the
// queue of lines to write. `process` (GUI thread, under the manager's mutex) applies the received
// lines to the mirrors and, after a lost connection, resets and resubscribes them. Mirrors queue
// their lines with sendMsgToOutputQueue / sendMsgToAsyncOutputQueue.
//
// The I/O side meets the rest only through pushReceivedLine, popOutputLine and connectionLost, which
// take the queues' own locks; tests drive the connection through them with no network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ConsoleProtocol.h"
#include "DeviceInfo.h"
#include "KivString.h"
#include "NetPath.h"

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
    void start() override;
    void stop() override;
    /// Applies the lines that were received when it starts (later ones wait for the next call), then,
    /// once the received lines are all applied after a lost connection, resets every mirror (marks
    /// cleared, 6 and 7 fire), empties the output queue and subscribes the mirrors again.
    void process() override;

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
    /// mirrors.
    void connectionLost();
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

    void dispatchLine(OV4::KivString const& line);
    std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> liveMirrors() const;
    void resetAfterLostConnection();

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
