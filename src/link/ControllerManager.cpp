#include "ControllerManager.h"

#include <algorithm>

#include "ControllerManagerDiscovery.h"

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
      workCallback([this] { process(); }),
      _mutex(mutex ? mutex : &_ownMutex),
      _factory([](ControllerManager& manager, NetPath const& key) -> std::shared_ptr<DeviceInfo> {
          return std::make_shared<TarnhollowConsoleDevice>(manager, key, kConsoleService);
      }) {}

ControllerManager::~ControllerManager() {
    std::map<NetPath, std::shared_ptr<DeviceInfo>> connections;
    {
        std::lock_guard<std::recursive_mutex> lock(*_mutex);
        connections.swap(_connections);
    }
    for (auto& entry : connections) entry.second->stop();
}

void ControllerManager::setConnectionFactory(ConnectionFactory factory) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    _factory = std::move(factory);
}

void ControllerManager::defaultTrace(std::string const&) {}

// ============================================================================================
// Mirrors
// ============================================================================================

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
// Per frame
// ============================================================================================

void ControllerManager::process() {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    // A copy: callbacks run inside and may add connections through getSV.
    std::vector<std::shared_ptr<DeviceInfo>> connections;
    connections.reserve(_connections.size());
    for (const auto& entry : _connections) connections.push_back(entry.second);
    for (const auto& connection : connections) connection->process();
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
        owner = std::move(*it);
        _discoveries.erase(it);
    }
    _discoveries.push_back(std::move(owner));
}

void ControllerManager::removeDiscovery(ControllerManagerDiscovery* discovery) {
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
    _discovered.emplace(path, info);
}

void ControllerManager::deviceHasGone(NetPath const& path) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    _discovered.erase(path);
}

void ControllerManager::getDiscoveredDevices(std::map<NetPath, DiscoveredDeviceInfo>& devices) {
    std::lock_guard<std::recursive_mutex> lock(*_mutex);
    devices = _discovered;
}

}  // namespace Tarnhollow
