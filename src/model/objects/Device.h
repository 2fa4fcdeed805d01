// Device: the root of a device model. Owns its node (and through it every virtual device and object),
// its object interface, the device-level device abstractions and its own device-abstraction factory;
// borrows the security manager that knows its users. Its hooks are where an application learns of
// every change in the model, and its two factory operations decide which classes objects and VDs
// get. Used from one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/values/KivString.h"
#include "model/da/DeviceAbstractionFactory.h"

namespace OV4 {

class AttributeBase;      // a changed attribute
class DAParameterBase;    // a changed device-abstraction parameter
class DAParameterIndex;   // the changed element
class DeviceAbstraction;  // a device-level device abstraction
class GlobalAddress;      // the requester of a change
class KivInterface;       // the device's object interface, owned
class KivObject;          // an object of the model
class KivObjectPort;      // a changed port
class Node;               // the device's node, owned
class SecurityManager;    // the users of a device
class SVBase;             // a changed state variable
class VD;                 // a virtual device of the node

class Device {
public:
    using DeviceAbstractions = std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*>;

    /// Keeps the id and the name; makes its node (address, node-manager class) on this device; no
    /// device abstractions; its own factory in use; dumb POs off; then its object interface.
    Device(unsigned int deviceId, unsigned short nodeAddress, unsigned short nodeManagerClassId,
           KivString const& name);
    /// Takes its node out of the scripting host if it is the host's node, deletes the interface, the
    /// node (every VD and object), then every device abstraction it was given, each once.
    virtual ~Device();
    Device(Device const&) = delete;
    Device& operator=(Device const&) = delete;

    unsigned int getDeviceId() const { return _deviceId; }
    Node* getNode() const { return _node.get(); }
    KivInterface* getKivInterface() const { return _interface.get(); }
    /// The node's timerTick.
    void timerTick(unsigned int ticks);

    // --- Change hooks: nothing here; a derived device overrides them ---
    virtual void onSvChange(VD& vd, KivObject& object, SVBase& sv, bool changed,
                            GlobalAddress const& requester);
    virtual void onAttributeChange(VD& vd, KivObject& object, unsigned short attributeId,
                                   AttributeBase& attribute, GlobalAddress const& requester);
    virtual void onSvAttributeChange(VD& vd, KivObject& object, SVBase& sv, unsigned short attributeId,
                                     GlobalAddress const& requester);
    virtual void onParameterChange(VD& vd, KivObject& object, unsigned int daId, unsigned int parameterId,
                                   DAParameterIndex const& index, DAParameterBase& parameter);
    virtual void onPortChange(VD& vd, KivObject& object, KivObjectPort& port, GlobalAddress const& requester);
    virtual void onVenueTableChange();

    // --- Classes (the caller owns what these return) ---
    /// KivObjectFactory's empty object of the class; class 0 while dumb POs are on.
    virtual KivObject* createProcessingObject(unsigned short classId);
    /// VDFactory's empty VD of the class; class 0 while dumb POs are on.
    virtual VD* createVD(unsigned short classId);
    void setUseDumbPOs(bool useDumbPOs) { _useDumbPOs = useDumbPOs; }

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
    /// The map becomes a copy of `deviceAbstractions`, whose DAs the device now owns (those of the
    /// map it replaces stay owned too), and `factory` comes into use.
    void setDeviceAbstractions(DeviceAbstractions const& deviceAbstractions,
                               DeviceAbstractionFactory* factory);
    /// The device-level device abstractions by address; objects resolve references through them.
    DeviceAbstractions const& getDeviceAbstractions() const { return _deviceAbstractions; }

private:
    DeviceAbstractionFactory _ownDAFactory;  ///< first, so that it goes last
    unsigned int _deviceId;
    KivString _name;
    std::unique_ptr<Node> _node;
    std::unique_ptr<KivInterface> _interface;
    SecurityManager* _securityManager = nullptr;
    DeviceAbstractions _deviceAbstractions;
    /// Every DA ever handed over, so that each is deleted once even when it sits at two addresses.
    std::set<DeviceAbstraction*> _ownedDAs;
    DeviceAbstractionFactory* _daFactory;
    bool _useDumbPOs = false;
};

}  // namespace OV4
