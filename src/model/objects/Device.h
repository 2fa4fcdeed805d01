// Device: the root of a device model. Holds the device-level device abstractions, the factory that
// objects use to build theirs, and the security manager that knows the device's users. Objects
// reach it through getDevice. Used from one thread at a time.
#pragma once

#include <map>

#include "KivString.h"
#include "LocalDeviceAbstractionAddress.h"

namespace OV4 {

class DeviceAbstraction;         // a device-level device abstraction
class DeviceAbstractionFactory;  // creates device abstractions while objects are built
class SecurityManager;           // the users of a device

class Device {
public:
    using DeviceAbstractions = std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*>;

    /// Keeps the id and the name; no device abstractions, no factory, no security manager of its own.
    Device(unsigned int deviceId, unsigned short nodeAddress, unsigned short nodeManagerClassId,
           KivString const& name);
    virtual ~Device() = default;
    Device(Device const&) = delete;
    Device& operator=(Device const&) = delete;

    unsigned int getDeviceId() const { return _deviceId; }

    // --- Users ---
    /// Not owned; null goes back to the default.
    void setSecurityManager(SecurityManager* manager);
    /// The one set, else one process-wide manager shared by every device without its own.
    SecurityManager* getSecurityManager();

    // --- Device abstractions ---
    /// Not owned; null leaves the device without a factory.
    void setDeviceAbstractionFactory(DeviceAbstractionFactory* factory);
    /// The factory in use; none throws NoDAFactoryException.
    DeviceAbstractionFactory* getDeviceAbstractionFactory();
    /// The device-level device abstractions by address; objects resolve references through them.
    DeviceAbstractions const& getDeviceAbstractions() const { return _deviceAbstractions; }

private:
    unsigned int _deviceId;
    KivString _name;
    SecurityManager* _securityManager = nullptr;
    DeviceAbstractions _deviceAbstractions;
    DeviceAbstractionFactory* _daFactory = nullptr;
};

}  // namespace OV4
