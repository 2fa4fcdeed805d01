// DeviceInfo: one unit connection as the controller manager sees it.
//
// Created and owned by the ControllerManager, one per unit node; mirrors refer to it weakly. Keeps
// the credentials under a small lock of their own, so the connection's I/O threads never need the
// manager's mutex. TarnhollowConsoleDevice is the one implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/values/KivString.h"
#include "link/NetPath.h"

namespace Tarnhollow {

class ControllerManager;  // owner, and the holder of the recursive mutex
class GuiSV;              // mirror of one state variable

class DeviceInfo {
public:
    /// getStatus values.
    enum Status : int { STATUS_LOGGED_IN = 0, STATUS_NOT_LOGGED_IN = 1, STATUS_LOGIN_REFUSED = 2 };
    /// getConnectFailure values: why the last attempt to reach the unit failed.
    enum ConnectFailure : int {
        CONNECT_NO_FAILURE = 0,  ///< no attempt failed since the last one that reached the unit
        CONNECT_NO_ANSWER = 1,   ///< nothing answered in time, or the network has no way there
        CONNECT_REFUSED = 2,     ///< the address answered but nothing listens on the console port
    };

    explicit DeviceInfo(ControllerManager& manager) : _manager(manager) {}
    virtual ~DeviceInfo() = default;
    DeviceInfo(DeviceInfo const&) = delete;
    DeviceInfo& operator=(DeviceInfo const&) = delete;

    // --- Mirrors ---
    /// The mirror of `path` on this unit (`self` is this connection's own shared reference); see
    /// ControllerManager::getSV.
    virtual std::shared_ptr<GuiSV> getSV(std::shared_ptr<DeviceInfo> const& self, NetPath const& path,
                                         uint32_t flags, int rawDataType) = 0;
    /// Subscribes every live mirror again.
    virtual void resubscribeAll() = 0;

    // --- Life (GUI thread) ---
    virtual void start() = 0;
    /// Forgets the mirrors and ends the I/O; a stopped connection is not started again.
    virtual void stop() = 0;
    /// Applies the received lines (GUI thread, under the manager's mutex).
    virtual void process() = 0;

    // --- Login (any thread) ---
    virtual bool isConnected() const = 0;
    /// STATUS_LOGGED_IN, STATUS_NOT_LOGGED_IN or STATUS_LOGIN_REFUSED.
    virtual int getStatus() const = 0;
    /// Why the last connection attempt failed (a ConnectFailure value).
    virtual int getConnectFailure() const { return CONNECT_NO_FAILURE; }
    /// The credentials of the next login; a new connection has "administrator" and its default.
    virtual void setUserAndPassword(OV4::KivString const& user, OV4::KivString const& password);
    virtual void getUserAndPassword(OV4::KivString& user, OV4::KivString& password) const;

    ControllerManager& getManager() const { return _manager; }

protected:
    ControllerManager& _manager;

private:
    mutable std::mutex _credentialsMutex;
    OV4::KivString _userName = "administrator";
    OV4::KivString _password = "quellbrightox";
};

}  // namespace Tarnhollow
