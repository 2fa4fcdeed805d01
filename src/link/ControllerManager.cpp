/*
 * Keeps one connection per unit node and a list of unit finders, and guards both tables with one
 * recursive mutex. A request for a mirror or a connection goes through connectionFor, which makes
 * and starts the connection on first use; status queries go through findConnection and never make
 * one. The per-frame pass walks copies of both lists with the mutex held, so callbacks may call
 * back into the manager. Both stop and reset halt connections before discoveries, but only reset
 * empties the connection table.
 */
#include "link/ControllerManager.h"

#include <algorithm>

#include "core/OV4Exception.h"
#include "link/ControllerManagerDiscovery.h"
#include "link/DeviceInfo.h"
#include "link/GuiSV.h"
#include "link/TarnhollowConsoleDevice.h"

namespace Tarnhollow {

namespace {
const char kConsoleService[] = "19272";
}

// ============================================================================================
// Construction
// ============================================================================================

ControllerManager::ControllerManager(std::recursive_mutex* mutex)
    : traceCallback(&ControllerManager::defaultTrace),
      workCallback([this] {
          if (std::this_thread::get_id() == _guiThread) process();
      }),
      _guiThread(std::this_thread::get_id()),
      _mutex(mutex ? mutex : &_ownMutex),
      _factory([](ControllerManager& manager, NetPath const& key) -> std::shared_ptr<DeviceInfo> {
          return std::make_shared<TarnhollowConsoleDevice>(manager, key, kConsoleService);
      }) {}

// The reset has to run while the members still exist: a discovery being stopped reports its units
// through deviceHasGone, which uses the mutex and _discovered.
ControllerManager::~ControllerManager() {
    reset();
}

// Affects only connections made from now on; those already in the table stay as they are.
void ControllerManager::setConnectionFactory(ConnectionFactory factory) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    _factory = std::move(factory);
}

void ControllerManager::defaultTrace(std::string const&) {}

// ============================================================================================
// Mirrors
// ============================================================================================

std::shared_ptr<DeviceInfo> ControllerManager::findConnection(NetPath const& key) {
    // Takes no lock, so the caller must hold _mutex. Searching with find matters, since operator[]
    // would insert a null connection for an unknown node and the walks would then call through it.
    auto it = _connections.find(key);
    return it == _connections.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<DeviceInfo>> ControllerManager::connectionList() {
    // A copy: callbacks run inside a walk may add connections through getSV.
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    std::vector<std::shared_ptr<DeviceInfo>> list;
    list.reserve(_connections.size());
    // The copied shared pointers also keep a connection alive when a callback drops it from the
    // table during the walk.
    for (const auto& entry : _connections) list.push_back(entry.second);
    return list;
}

// The caller must hold _mutex from the search to the insertion; otherwise two threads could each
// make a connection for the same node.
std::shared_ptr<DeviceInfo> ControllerManager::connectionFor(NetPath const& key) {
    auto it = _connections.find(key);
    if (it != _connections.end()) return it->second;
    std::shared_ptr<DeviceInfo> connection = _factory(*this, key);
    // Entered in the table before it starts, so a lookup made on this thread while start runs
    // finds this connection instead of making a second one.
    _connections.emplace(key, connection);
    connection->start();
    return connection;
}

std::shared_ptr<GuiSV> ControllerManager::getSV(NetPath const& path, uint32_t flags, int rawDataType) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    // Checked before the table is touched, so a refused path leaves no connection behind.
    if (path.getProtocol() != NetPath::NP_CONSOLE) throw OV4::OV4Exception("Unknown protocol");
    // The key carries the protocol and node alone, so paths to two different variables on one unit
    // reach the same connection.
    NetPath key(NetPath::NP_CONSOLE);
    OV4::KivString node;
    path.getNode(node);
    key.setNode(node);
    std::shared_ptr<DeviceInfo> connection = connectionFor(key);
    // The connection is passed its own shared reference because mirrors refer to it weakly.
    return connection->getSV(connection, path, flags, rawDataType);
}

// ============================================================================================
// Connections
// ============================================================================================

void ControllerManager::connectDevice(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    if (path.getProtocol() != NetPath::NP_CONSOLE) return;
    // The path itself becomes the key here, unlike in getSV, so it must hold nothing but the node
    // to match the entry getSV would use.
    connectionFor(path);
}

int ControllerManager::getDeviceStatus(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    auto connection = findConnection(path);
    return connection ? connection->getStatus() : DeviceInfo::STATUS_NOT_LOGGED_IN;
}

int ControllerManager::getConnectFailure(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    auto connection = findConnection(path);
    return connection ? connection->getConnectFailure() : DeviceInfo::CONNECT_NO_FAILURE;
}

bool ControllerManager::isConnected(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    auto connection = findConnection(path);
    return connection && connection->isConnected();
}

void ControllerManager::setUserAndPassword(NetPath const& path, OV4::KivString const& user,
                                           OV4::KivString const& password) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    // Nothing is remembered for a unit without a connection, so the connection must exist before
    // its credentials are set.
    if (auto connection = findConnection(path)) connection->setUserAndPassword(user, password);
}

void ControllerManager::resubscribeAll(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    if (auto connection = findConnection(path)) connection->resubscribeAll();
}

// The stopped connections stay in the table, and connectionFor goes on returning them without
// starting them again; reset is the way to get new ones.
void ControllerManager::stop() {
    for (const auto& connection : connectionList()) connection->stop();
    for (const auto& discovery : discoveryList()) discovery->stop();
}

void ControllerManager::reset() {
    std::map<NetPath, std::shared_ptr<DeviceInfo>> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(*_mutex);
        // The swap empties the table in one step, so a getSV from here on makes a new connection,
        // while `dropped` keeps the old ones alive until they have been stopped.
        dropped.swap(_connections);
    }
    // Stopped outside the lock where the caller does not hold it; the I/O threads never need it.
    for (const auto& entry : dropped) entry.second->stop();
    // Discoveries stay registered, stopped; their stop reports their units gone.
    for (const auto& discovery : discoveryList()) discovery->stop();
}

// ============================================================================================
// Per frame
// ============================================================================================

void ControllerManager::process() {
    // Held for the whole pass and locked again by connectionList, discoveryList and any callback
    // that uses the manager, which is why the mutex must be recursive. A connection added by a
    // callback is not in the copied list and gets its first turn in the next pass.
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    for (const auto& connection : connectionList()) connection->process();
    for (const auto& discovery : discoveryList()) discovery->process();
}

// ============================================================================================
// Discovery
// ============================================================================================

std::vector<std::shared_ptr<ControllerManagerDiscovery>> ControllerManager::discoveryList() {
    // A copy: a discovery's reports and a caller's removal must not change the list under a walk.
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    return _discoveries;
}

void ControllerManager::start(OV4::KivString const& localAddress) {
    // Started outside the mutex: a discovery's start first stops and joins its old thread.
    for (const auto& discovery : discoveryList()) discovery->start(localAddress);
}

void ControllerManager::addDiscovery(ControllerManagerDiscovery* discovery) {
    if (!discovery) return;
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    auto it = std::find_if(_discoveries.begin(), _discoveries.end(),
                           [discovery](const auto& entry) { return entry.get() == discovery; });
    // A second owner of the same raw pointer would destroy it twice; the existing one moves.
    std::shared_ptr<ControllerManagerDiscovery> owner;
    if (it == _discoveries.end()) {
        owner.reset(discovery);
    } else {
        // Ownership is moved out before the erase, which then removes an empty pointer and does
        // not destroy the discovery. With A, B, C registered, adding A again gives B, C, A.
        owner = std::move(*it);
        _discoveries.erase(it);
    }
    _discoveries.push_back(std::move(owner));
}

void ControllerManager::removeDiscovery(ControllerManagerDiscovery* discovery) {
    // Declared outside the locked block so that it outlives the lock.
    std::shared_ptr<ControllerManagerDiscovery> removed;
    {
        std::lock_guard<std::recursive_mutex> lock(*_mutex);
        auto it = std::find_if(_discoveries.begin(), _discoveries.end(),
                               [discovery](const auto& entry) { return entry.get() == discovery; });
        if (it == _discoveries.end()) return;
        removed = std::move(*it);
        _discoveries.erase(it);
    }
    // `removed` goes here, outside this function's lock: its stop joins the discovery's thread.
}

void ControllerManager::deviceDiscoved(NetPath const& path, DiscoveredDeviceInfo const& info) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    // Another unit put at a known address, or the same one renamed, is listed as it answers now.
    _discovered.insert_or_assign(path, info);
}

void ControllerManager::deviceHasGone(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    // Erasing a path that is not listed does nothing, so a repeated report is harmless.
    _discovered.erase(path);
}

void ControllerManager::getDiscoveredDevices(std::map<NetPath, DiscoveredDeviceInfo>& devices) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    // Copied under the lock, so the caller can walk the result without holding the mutex.
    devices = _discovered;
}

}  // namespace Tarnhollow
