/*
 * Ties one node to its interface, security manager and device abstractions, and creates processing
 * objects and VDs through their factories. The constructor links node and device before it builds
 * the interface, and the destructor takes them down in the reverse order before it frees the
 * abstractions. The change hooks do nothing here.
 */
#include "model/objects/Device.h"

#include "model/da/DeviceAbstraction.h"
#include "model/objects/KivInterface.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/objects/errors/NoDAFactoryException.h"
#include "model/objects/security/SecurityManager.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/VDFactory.h"

namespace OV4 {

Device::Device(unsigned int deviceId, unsigned short nodeAddress, unsigned short nodeManagerClassId,
               KivString const& name)
    : _deviceId(deviceId),
      _name(name),
      _node(std::make_unique<Node>(nodeAddress, nodeManagerClassId)),
      _daFactory(&_ownDAFactory) {
    _node->setDevice(this);
    _interface = std::make_unique<KivInterface>(*this);
}

Device::~Device() {
    // Scripts would otherwise find objects through a node that is gone.
    ScriptManager* host = ScriptManager::getScriptManager();
    // The script host is left alone when it currently points at some other node.
    if (ScriptManager::getNode(host->getVm().getState()) == _node.get()) host->setNode(nullptr);
    // Members are destroyed only after this body has run, so the explicit resets are what makes
    // the interface and then the node go before the abstractions deleted below.
    _interface.reset();
    _node.reset();
    for (auto const& entry : _deviceAbstractions)
        if (_ownedDAs.erase(entry.second)) delete entry.second;
    // What remains was replaced by a later setDeviceAbstractions() call and is no longer in the
    // map.
    for (DeviceAbstraction* dropped : _ownedDAs) delete dropped;
}

void Device::timerTick(unsigned int ticks) {
    _node->timerTick(ticks);
}

// --- Change hooks ---

void Device::onSvChange(VD&, KivObject&, SVBase&, bool, GlobalAddress const&) {}

void Device::onAttributeChange(VD&, KivObject&, unsigned short, AttributeBase&, GlobalAddress const&) {}

void Device::onSvAttributeChange(VD&, KivObject&, SVBase&, unsigned short, GlobalAddress const&) {}

void Device::onParameterChange(VD&, KivObject&, unsigned int, unsigned int, DAParameterIndex const&,
                               DAParameterBase&) {}

void Device::onPortChange(VD&, KivObject&, KivObjectPort&, GlobalAddress const&) {}

void Device::onVenueTableChange() {}

// --- Classes ---

KivObject* Device::createProcessingObject(unsigned short classId) {
    // With _useDumbPOs set, class 0 is created whatever class was asked for; createVD() does the
    // same.
    return KivObjectFactory::createProcessingObject(_useDumbPOs ? static_cast<unsigned short>(0) : classId);
}

VD* Device::createVD(unsigned short classId) {
    return VDFactory::createVD(_useDumbPOs ? static_cast<unsigned short>(0) : classId);
}

// --- Users ---

void Device::setSecurityManager(SecurityManager* manager) {
    _securityManager = manager;
}

SecurityManager* Device::getSecurityManager() {
    static SecurityManager defaultSecurityManager;
    // Devices without a manager share this one default instance, and setting null returns a device
    // to it.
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

void Device::setDeviceAbstractions(DeviceAbstractions const& deviceAbstractions,
                                   DeviceAbstractionFactory* factory) {
    // Earlier abstractions leave the map but stay in _ownedDAs, so pointers to them remain valid
    // until the device is destroyed.
    _deviceAbstractions = deviceAbstractions;
    for (auto const& entry : deviceAbstractions)
        if (entry.second) _ownedDAs.insert(entry.second);
    // Null is accepted here; getDeviceAbstractionFactory() then throws until a factory is set.
    _daFactory = factory;
}

}  // namespace OV4
