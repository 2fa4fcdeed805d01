// KivObjectStructureBase: what a processing object asks of its own copy of its class structure: a
// copy, the build of the object, the names of dynamically named SVs, the framing of SVs on streams,
// the structure's own stream form and its properties. The object owns its copy and deletes it.
#pragma once

#include <map>

#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/addresses/LocalObjectAddress.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class DeviceAbstraction;         // a device-abstraction instance used by objects
class DeviceAbstractionFactory;  // creates device abstractions while an object is built
class KivObject;                 // the processing object the structure builds
class KivObjectSettings;         // initial values of an object being built
class KivStream;                 // stream of the structure's and the SVs' stream forms
class SVBase;                    // a state variable of the owner

class KivObjectStructureBase {
public:
    virtual ~KivObjectStructureBase() = default;
    KivObjectStructureBase(KivObjectStructureBase const&) = delete;
    KivObjectStructureBase& operator=(KivObjectStructureBase const&) = delete;

    // --- Copy and build ---
    /// A new copy without owner; the caller owns it.
    virtual KivObjectStructureBase* cloneStructure() const = 0;
    /// Binds the structure to its owner and builds the owner's members.
    virtual void init(KivObject* owner, DeviceAbstractionFactory* factory, LocalObjectAddress const& address,
                      KivObjectSettings const& settings,
                      std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const& existing) = 0;

    // --- Dynamically named SVs ---
    virtual void generateSVName(unsigned short svId, KivString& name) = 0;
    virtual unsigned short findSV(KivString const& name) = 0;
    virtual bool hasSV(KivString const& name) = 0;

    // --- Stream forms ---
    /// One SV of the owner, framed by its definition's unique id and its SV id.
    virtual void serializeSV(KivStream& out, SVBase const& sv) = 0;
    /// Reads one framed SV; the caller owns it.
    virtual SVBase* deserializeSV(KivStream& in) = 0;
    virtual void serializeStructure(KivStream& out) = 0;
    /// Reads the structure and binds it to `owner`.
    virtual void deserializeStructure(KivStream& in, KivObject* owner) = 0;

    // --- Properties ---
    virtual KivValue getProperty(KivString const& name, KivValue const& defaultValue) const = 0;
    virtual void getProperties(std::map<KivString, KivValue>& properties) const = 0;

    /// The owner; throws ParentPoNotSetException before the structure is bound.
    KivObject* getParentObject() const;

protected:
    KivObjectStructureBase() = default;

    KivObject* _owner = nullptr;  ///< not owned
};

}  // namespace OV4
