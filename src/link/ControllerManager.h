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

#include "NetPath.h"

namespace Tarnhollow {

class DeviceInfo;  // one unit connection
class GuiSV;       // mirror of one state variable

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
    /// Applies every connection's received lines (in node order). GUI thread.
    virtual void process();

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

    std::map<NetPath, std::shared_ptr<DeviceInfo>> _connections;
    std::recursive_mutex* _mutex;
    std::recursive_mutex _ownMutex;
    ConnectionFactory _factory;
};

}  // namespace Tarnhollow
