// DeviceAbstractionFactory: the per-device registry of device-abstraction types, by id and by name,
// and the maker of blocks for the structure expansion. No type is registered by the model itself:
// an unregistered id gets a bare type named "unknown" (registered then, so asked again it is the
// same), while an unregistered name is an error. Owns its types; the embedding code owns the
// factory. One thread at a time.
#pragma once

#include <map>
#include <memory>

#include "core/values/KivString.h"

namespace OV4 {

class DeviceAbstraction;            // a block the factory makes
class DeviceAbstractionDefinition;  // the structure member a block is expanded from
class DeviceAbstractionInterface;   // a registered type

class DeviceAbstractionFactory {
public:
    DeviceAbstractionFactory();
    /// shutdown(). Virtual, so that a concrete factory may be deleted through this class.
    virtual ~DeviceAbstractionFactory();
    DeviceAbstractionFactory(DeviceAbstractionFactory const&) = delete;
    DeviceAbstractionFactory& operator=(DeviceAbstractionFactory const&) = delete;

    /// Hook for a concrete factory; nothing here.
    virtual void startup();
    /// Deletes every registered type; the names stay, so a name then resolves to a fresh "unknown".
    void shutdown();

    // --- Types ---
    /// Registers the type unless its id is taken: then nothing is stored or deleted and the caller
    /// keeps it. Either way the type's name now names its id.
    virtual void addInterface(DeviceAbstractionInterface* type);
    /// The type of the id; none: a new empty type of the id named "unknown", registered (no name).
    virtual DeviceAbstractionInterface* getInterface(unsigned int typeId);
    /// The type registered under the name's id (exact); an unknown name throws
    /// BadDeviceAbstractionTypeException.
    virtual DeviceAbstractionInterface* getInterface(KivString const& typeName);

    // --- Blocks (the caller owns them) ---
    virtual DeviceAbstraction* CreateDeviceAbstraction(unsigned int typeId, unsigned int id, KivString name,
                                                       DeviceAbstractionDefinition* definition);
    /// An unknown name throws BadDeviceAbstractionTypeException.
    virtual DeviceAbstraction* CreateDeviceAbstraction(KivString const& typeName, unsigned int id,
                                                       KivString name,
                                                       DeviceAbstractionDefinition* definition);

private:
    std::map<unsigned int, std::unique_ptr<DeviceAbstractionInterface>> _interfaces;
    std::map<KivString, unsigned int> _typeIds;
};

}  // namespace OV4
