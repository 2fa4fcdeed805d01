// ControllerManager: the one owner of the device link.
//
// Holds one connection per unit node, created on first use, and the recursive mutex that every
// operation of the link and of every mirror takes. `process`, called once per frame on the GUI
// thread, is where received lines become state changes and callbacks. The application makes one
// manager and keeps it for its whole run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DiscoveredDeviceInfo.h"
#include "KivString.h"
#include "NetPath.h"

namespace Tarnhollow {

class ControllerManagerDiscovery;  // one way of finding units
class DeviceInfo;                  // one unit connection
class GuiSV;                       // mirror of one state variable

class ControllerManager {
public:
    using TraceCallback = std::function<void(std::string const&)>;
    using WorkCallback = std::function<void()>;
    /// Makes the connection for a node key (a path holding only the node).
    using ConnectionFactory = std::function<std::shared_ptr<DeviceInfo>(ControllerManager&, NetPath const&)>;

    /// `mutex` replaces the manager's own recursive mutex when given.
    explicit ControllerManager(std::recursive_mutex* mutex = nullptr);
    virtual ~ControllerManager();
    ControllerManager(ControllerManager const&) = delete;
    ControllerManager& operator=(ControllerManager const&) = delete;

    // --- Mirrors ---
    /// The shared mirror of `path` on the unit named by its node, creating and starting the unit's
    /// connection on first use. `flags` only apply when the mirror is new; `rawDataType` is applied
    /// unless it is GuiSV::kKeepRawDataType (129). A protocol other than 0 throws
    /// OV4::OV4Exception "Unknown protocol".
    std::shared_ptr<GuiSV> getSV(NetPath const& path, uint32_t flags, int rawDataType);

    // --- Per frame ---
    /// Applies every connection's received lines (in node order), then lets every discovery
    /// report the units it heard and lost (in the order added). GUI thread.
    virtual void process();

    // --- Discovery ---
    /// Starts every registered discovery, in order, from `localAddress` (empty means any).
    void start(OV4::KivString const& localAddress);
    /// Takes ownership of `discovery` (null is ignored). One that is registered already moves to
    /// the end and keeps its one owner.
    void addDiscovery(ControllerManagerDiscovery* discovery);
    /// Ends the ownership of the first entry holding `discovery`, which is then stopped and
    /// destroyed; one that is not registered is left alone.
    void removeDiscovery(ControllerManagerDiscovery* discovery);
    /// Called by a discovery: lists the unit keyed by `path` (its node only) unless it is listed;
    /// a listed unit keeps its first record until it has gone.
    void deviceDiscoved(NetPath const& path, DiscoveredDeviceInfo const& info);
    /// Called by a discovery: the unit no longer answers.
    void deviceHasGone(NetPath const& path);
    /// Replaces `devices` by a copy of the units heard.
    void getDiscoveredDevices(std::map<NetPath, DiscoveredDeviceInfo>& devices);

    // --- Lock and diagnostics ---
    std::recursive_mutex& getMutex() { return *_mutex; }
    /// Receives the connections' diagnostic texts; discards them by default.
    TraceCallback traceCallback;
    /// Called by I/O threads when they queued something for `process`; `process` by default.
    WorkCallback workCallback;
    static void defaultTrace(std::string const& text);

    // --- Test seam ---
    /// Replaces how connections are made (by default a TarnhollowConsoleDevice on service "19272").
    void setConnectionFactory(ConnectionFactory factory);

private:
    std::shared_ptr<DeviceInfo> connectionFor(NetPath const& key);
    std::vector<std::shared_ptr<ControllerManagerDiscovery>> discoveryList();

    std::map<NetPath, std::shared_ptr<DeviceInfo>> _connections;
    std::recursive_mutex* _mutex;
    std::recursive_mutex _ownMutex;
    ConnectionFactory _factory;
    std::map<NetPath, DiscoveredDeviceInfo> _discovered;
    /// Last, so that it goes first: a discovery reports its units gone as it is destroyed.
    std::vector<std::shared_ptr<ControllerManagerDiscovery>> _discoveries;
};

}  // namespace Tarnhollow
