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
}

}  // namespace Tarnhollow
