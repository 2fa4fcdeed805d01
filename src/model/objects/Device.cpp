#include "Device.h"

#include "NoDAFactoryException.h"
#include "SecurityManager.h"

namespace OV4 {

Device::Device(unsigned int deviceId, unsigned short, unsigned short, KivString const& name)
    : _deviceId(deviceId), _name(name) {}

// --- Users ---

void Device::setSecurityManager(SecurityManager* manager) {
    _securityManager = manager;
}

SecurityManager* Device::getSecurityManager() {
    static SecurityManager defaultSecurityManager;
    return _securityManager ? _securityManager : &defaultSecurityManager;
}

// --- Device abstractions ---

void Device::setDeviceAbstractionFactory(DeviceAbstractionFactory* factory) {
    _daFactory = factory;
}

DeviceAbstractionFactory* Device::getDeviceAbstractionFactory() {
    if (!_daFactory) throw NoDAFactoryException();
    return _daFactory;
}

}  // namespace OV4
