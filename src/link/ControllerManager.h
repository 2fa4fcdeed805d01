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
#include <thread>
#include <vector>

#include "core/values/KivString.h"
#include "link/DiscoveredDeviceInfo.h"
#include "link/NetPath.h"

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

    /// `mutex` replaces the manager's own recursive mutex when given. The thread that makes the
    /// manager is taken as the GUI thread (see workCallback).
    explicit ControllerManager(std::recursive_mutex* mutex = nullptr);
    /// `reset`, then the tables go.
    virtual ~ControllerManager();
    ControllerManager(ControllerManager const&) = delete;
    ControllerManager& operator=(ControllerManager const&) = delete;

    // --- Mirrors ---
    /// The shared mirror of `path` on the unit named by its node, creating and starting the unit's
    /// connection on first use. `flags` only apply when the mirror is new; `rawDataType` is applied
    /// unless it is GuiSV::kKeepRawDataType (129). A protocol other than 0 throws
    /// OV4::OV4Exception "Unknown protocol".
    std::shared_ptr<GuiSV> getSV(NetPath const& path, uint32_t flags, int rawDataType);

    // --- Connections (`path` holds only the unit's node) ---
    /// Creates and starts the unit's connection unless it exists (or the protocol is not 0).
    void connectDevice(NetPath const& path);
    /// 0 logged in, 1 not logged in, 2 login refused; 1 for a unit without connection (none is made).
    int getDeviceStatus(NetPath const& path);
    /// Why the unit's last connection attempt failed (DeviceInfo::ConnectFailure); no failure for a
    /// unit without connection.
    int getConnectFailure(NetPath const& path);
    /// False for a unit without connection.
    bool isConnected(NetPath const& path);
    /// The credentials of the unit's next login; nothing for a unit without connection.
    void setUserAndPassword(NetPath const& path, OV4::KivString const& user, OV4::KivString const& password);
    void resubscribeAll(NetPath const& path);
    /// Stops every connection (in node order), then every discovery (in order). The threads are
    /// joined without holding the mutex; they never wait for it, so this also returns when the
    /// caller holds it.
    void stop();
    /// `stop`, then drops every connection; the next use of a unit makes a new one, which logs in
    /// again. Mirrors still held keep their last values and send nothing. Discoveries stay
    /// registered, stopped, and their units are gone.
    void reset();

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
    /// Called by a discovery: lists the unit keyed by `path` (its node only) with `info`, in place
    /// of what was listed at that address before.
    void deviceDiscoved(NetPath const& path, DiscoveredDeviceInfo const& info);
    /// Called by a discovery: the unit no longer answers.
    void deviceHasGone(NetPath const& path);
    /// Replaces `devices` by a copy of the units heard.
    void getDiscoveredDevices(std::map<NetPath, DiscoveredDeviceInfo>& devices);

    // --- Lock and diagnostics ---
    std::recursive_mutex& getMutex() { return *_mutex; }
    /// Receives the connections' diagnostic texts; discards them by default.
    TraceCallback traceCallback;
    /// Called by I/O threads when they queued something for `process`. By default it runs `process`
    /// when called on the GUI thread and does nothing on any other, so an I/O thread never waits
    /// for the manager's mutex.
    WorkCallback workCallback;
    static void defaultTrace(std::string const& text);

    // --- Test seam ---
    /// Replaces how connections are made (by default a TarnhollowConsoleDevice on service "19272").
    void setConnectionFactory(ConnectionFactory factory);

private:
    std::shared_ptr<DeviceInfo> connectionFor(NetPath const& key);
    std::shared_ptr<DeviceInfo> findConnection(NetPath const& key);
    std::vector<std::shared_ptr<DeviceInfo>> connectionList();
    std::vector<std::shared_ptr<ControllerManagerDiscovery>> discoveryList();

    std::thread::id _guiThread;
    std::map<NetPath, std::shared_ptr<DeviceInfo>> _connections;
    std::recursive_mutex* _mutex;
    std::recursive_mutex _ownMutex;
    ConnectionFactory _factory;
    std::map<NetPath, DiscoveredDeviceInfo> _discovered;
    /// Last, so that it goes first: a discovery reports its units gone as it is destroyed.
    std::vector<std::shared_ptr<ControllerManagerDiscovery>> _discoveries;
};

}  // namespace Tarnhollow
