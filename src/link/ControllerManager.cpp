#include "ControllerManager.h"

#include "DeviceInfo.h"
#include "GuiSV.h"
#include "OV4Exception.h"
#include "TarnhollowConsoleDevice.h"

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

ControllerManager::~ControllerManager() {
    reset();
}

void ControllerManager::setConnectionFactory(ConnectionFactory factory) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    _factory = std::move(factory);
}

void ControllerManager::defaultTrace(std::string const&) {}

// ============================================================================================
// Mirrors
// ============================================================================================

std::shared_ptr<DeviceInfo> ControllerManager::findConnection(NetPath const& key) {
    auto it = _connections.find(key);
    return it == _connections.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<DeviceInfo>> ControllerManager::connectionList() {
    // A copy: callbacks run inside a walk may add connections through getSV.
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    std::vector<std::shared_ptr<DeviceInfo>> list;
    list.reserve(_connections.size());
    for (const auto& entry : _connections) list.push_back(entry.second);
    return list;
}

std::shared_ptr<DeviceInfo> ControllerManager::connectionFor(NetPath const& key) {
    auto it = _connections.find(key);
    if (it != _connections.end()) return it->second;
    std::shared_ptr<DeviceInfo> connection = _factory(*this, key);
    _connections.emplace(key, connection);
    connection->start();
    return connection;
}

std::shared_ptr<GuiSV> ControllerManager::getSV(NetPath const& path, uint32_t flags, int rawDataType) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    if (path.getProtocol() != NetPath::NP_CONSOLE) throw OV4::OV4Exception("Unknown protocol");
    NetPath key(NetPath::NP_CONSOLE);
    OV4::KivString node;
    path.getNode(node);
    key.setNode(node);
    std::shared_ptr<DeviceInfo> connection = connectionFor(key);
    return connection->getSV(connection, path, flags, rawDataType);
}

// ============================================================================================
// Connections
// ============================================================================================

void ControllerManager::connectDevice(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    if (path.getProtocol() != NetPath::NP_CONSOLE) return;
    connectionFor(path);
}

int ControllerManager::getDeviceStatus(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    auto connection = findConnection(path);
    return connection ? connection->getStatus() : DeviceInfo::STATUS_NOT_LOGGED_IN;
}

bool ControllerManager::isConnected(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    auto connection = findConnection(path);
    return connection && connection->isConnected();
}

void ControllerManager::setUserAndPassword(NetPath const& path, OV4::KivString const& user,
                                           OV4::KivString const& password) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    if (auto connection = findConnection(path)) connection->setUserAndPassword(user, password);
}

void ControllerManager::resubscribeAll(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    if (auto connection = findConnection(path)) connection->resubscribeAll();
}

void ControllerManager::stop() {
    for (const auto& connection : connectionList()) connection->stop();
}

void ControllerManager::reset() {
    std::map<NetPath, std::shared_ptr<DeviceInfo>> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(*_mutex);
        dropped.swap(_connections);
    }
    // Stopped outside the lock where the caller does not hold it; the I/O threads never need it.
    for (const auto& entry : dropped) entry.second->stop();
}

// ============================================================================================
// Per frame
// ============================================================================================

void ControllerManager::process() {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    for (const auto& connection : connectionList()) connection->process();
}

}  // namespace Tarnhollow
