// TarnhollowConsoleDiscovery: finds units by sending a query datagram to each destination address
// on UDP port 19272 every few seconds and recording every unit that answers, keyed by the address
// it answered from. Units that stop answering are dropped after three rounds. At most kMaxUnits
// units are recorded; beyond that the one heard longest ago makes room, so that a flood of forged
// answers costs bounded memory and bounded work per round.
//
// Owned by the ControllerManager. The GUI thread calls start, stop and process and fills the
// destination list; one thread of the discovery's own runs its event loop (the query timer and the
// datagram receive) and owns the socket and timers. The two meet only through the discovery's mutex
// (destinations, new and known units) and the atomic stop flag. stop is never called on that thread.
#pragma once

#include <boost/system/error_code.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/values/KivString.h"
#include "link/ControllerManagerDiscovery.h"
#include "link/DiscoveredDeviceInfo.h"
#include "link/NetPath.h"

namespace Tarnhollow {

class ControllerManager;

class TarnhollowConsoleDiscovery : public ControllerManagerDiscovery {
public:
    /// An IPv4 address, four bytes in network order.
    using IPv4Address = std::array<unsigned char, 4>;
    /// A unit's key (a path holding only its address as the node) and what it answered.
    using DeviceTable = std::map<NetPath, DiscoveredDeviceInfo>;

    static constexpr unsigned short kPort = 19272;
    /// Bytes of a reply that are looked at; the rest of a longer datagram is cut off.
    static constexpr size_t kReceiveBufferSize = 2000;
    /// Most units recorded at once (new and known together).
    static constexpr size_t kMaxUnits = 256;

    /// The rhythm of the discovery thread. Tests shorten it, or step the rounds by hand.
    struct Timing {
        std::chrono::milliseconds firstQuery{1000};
        std::chrono::milliseconds interval{3000};
        /// Pause after a receive error before receiving again, so a lasting error cannot spin.
        std::chrono::milliseconds receiveBackoff{200};
        /// No timer: each round runs when `stepRound` asks for it.
        bool stepped = false;
    };

    /// Fault seam: asked before each send with the destination; false makes that send fail.
    using SendCheck = std::function<bool(IPv4Address const& destination)>;
    /// Fault seam: asked as each datagram arrives; false turns its receive into a failure.
    using ReceiveCheck = std::function<bool()>;

    explicit TarnhollowConsoleDiscovery(ControllerManager& manager);
    TarnhollowConsoleDiscovery(ControllerManager& manager, Timing const& timing);
    /// `stop`.
    ~TarnhollowConsoleDiscovery() override;
    TarnhollowConsoleDiscovery(TarnhollowConsoleDiscovery const&) = delete;
    TarnhollowConsoleDiscovery& operator=(TarnhollowConsoleDiscovery const&) = delete;

    // --- Life (GUI thread) ---

    /// Stops first, then opens a UDP socket with broadcast enabled, bound to `localAddress` (any
    /// port) unless it is empty, and starts the discovery thread. A socket that cannot be opened or
    /// bound leaves the discovery without a thread, silently. Never throws.
    void start(OV4::KivString const& localAddress) override;
    /// Stops the thread (its event loop closes its own socket and timers), joins it, reports every
    /// known unit gone and empties both tables. Works in every state, also after a failed start.
    void stop() override;
    /// Moves newly heard units into the known table and reports them with deviceDiscoved; reports
    /// and drops known units whose time to live ran out with deviceHasGone.
    void process() override;

    // --- Shared state ---

    /// Guards the destinations and both tables.
    std::recursive_mutex& getMutex() { return _mutex; }
    /// The destinations of the query; change only under getMutex().
    std::vector<IPv4Address>& getEndPoints() { return _endPoints; }

    // --- Test seams ---

    /// Both set before start.
    void setSendCheck(SendCheck check) { _sendCheck = std::move(check); }
    void setReceiveCheck(ReceiveCheck check) { _receiveCheck = std::move(check); }
    /// With Timing::stepped: runs one round (age the known units, send the queries) on the discovery
    /// thread and returns when it is done. Does nothing without a running thread.
    void stepRound();

    // --- The datagrams ---

    /// The query: "delay 1000" and the get lines of the class name, instance name and software
    /// version, joined by LF, with no LF after the last (94 bytes).
    static std::string const& queryDatagram();
    /// Reads a reply: each LF-separated line "get <path> <text>" whose path is one of the three
    /// sets that text; other lines are ignored. Time to live 3.
    static DiscoveredDeviceInfo parseReply(char const* bytes, size_t count);

private:
    struct Service;
    struct Loop;

    void run(std::string localAddress, std::shared_ptr<std::promise<bool>> ready);
    void onRound(Loop& loop);
    void onReceive(Loop& loop, boost::system::error_code error, size_t bytes);
    /// Files a heard unit under its sender address (dotted text) and wakes the manager.
    void record(DiscoveredDeviceInfo const& info, std::string const& sender);
    /// Marks `key` heard now; when that makes one unit too many, forgets the one heard longest ago
    /// (a known one is left with no time to live, so that process reports it gone). Under _mutex.
    void touch(NetPath const& key);
    void trace(std::string const& text);
    void receiveNext(Loop& loop);
    void armTimer(Loop& loop, std::chrono::milliseconds delay);

    ControllerManager& _manager;
    Timing _timing;
    SendCheck _sendCheck;
    ReceiveCheck _receiveCheck;

    /// The event loop of the running thread; created by start, stopped and destroyed by stop, so
    /// that the GUI thread can always reach it to stop it. Only the discovery thread runs it.
    std::unique_ptr<Service> _service;
    /// The socket and timers of the running thread; touched on that thread only.
    Loop* _loop = nullptr;
    std::thread _thread;
    std::atomic<bool> _stop{false};

    std::recursive_mutex _mutex;
    DeviceTable _newUnits;
    DeviceTable _knownUnits;
    /// Every recorded unit, heard longest ago first, and where each stands in that order.
    std::list<NetPath> _byAge;
    std::map<NetPath, std::list<NetPath>::iterator> _ageOf;
    std::vector<IPv4Address> _endPoints;
};

}  // namespace Tarnhollow
