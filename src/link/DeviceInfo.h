// DeviceInfo: one unit connection as the controller manager sees it.
//
// Created and owned by the ControllerManager, one per unit node; mirrors refer to it weakly.
// TarnhollowConsoleDevice is the one implementation.
#pragma once

#include <cstdint>
#include <memory>

#include "NetPath.h"

namespace Tarnhollow {

class ControllerManager;  // owner, and the holder of the recursive mutex
class GuiSV;              // mirror of one state variable

class DeviceInfo {
public:
    explicit DeviceInfo(ControllerManager& manager) : _manager(manager) {}
    virtual ~DeviceInfo() = default;
    DeviceInfo(DeviceInfo const&) = delete;
    DeviceInfo& operator=(DeviceInfo const&) = delete;

    /// The mirror of `path` on this unit (`self` is this connection's own shared reference); see
    /// ControllerManager::getSV.
    virtual std::shared_ptr<GuiSV> getSV(std::shared_ptr<DeviceInfo> const& self, NetPath const& path,
                                         uint32_t flags, int rawDataType) = 0;
    /// Subscribes every live mirror again.
    virtual void resubscribeAll() = 0;
    virtual void start() = 0;
    /// Forgets the mirrors; a stopped connection is not started again.
    virtual void stop() = 0;
    /// Applies the received lines (GUI thread, under the manager's mutex).
    virtual void process() = 0;

    ControllerManager& getManager() const { return _manager; }

protected:
    ControllerManager& _manager;
};

}  // namespace Tarnhollow
