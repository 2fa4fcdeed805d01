/*
 * Resolves type names to ids and ids to owned type objects, and builds blocks from the type found.
 * A name lookup continues through the id lookup, so both routes share its fallback for an
 * unregistered id.
 */
#include "model/da/DeviceAbstractionFactory.h"

#include <utility>

#include "model/da/BadDeviceAbstractionTypeException.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionInterface.h"

namespace OV4 {

DeviceAbstractionFactory::DeviceAbstractionFactory() = default;

DeviceAbstractionFactory::~DeviceAbstractionFactory() {
    shutdown();
}

void DeviceAbstractionFactory::startup() {}

void DeviceAbstractionFactory::shutdown() {
    // Type pointers handed out by getInterface dangle after this.
    _interfaces.clear();
}

void DeviceAbstractionFactory::addInterface(DeviceAbstractionInterface* type) {
    unsigned int const typeId = type->getType();
    KivString const name = type->getName();
    // A fallback type created by getInterface also takes its id, so a real type has to be added
    // before its id is first looked up.
    if (!_interfaces.count(typeId))
        _interfaces.emplace(typeId, std::unique_ptr<DeviceAbstractionInterface>(type));
    _typeIds[name] = typeId;
}

DeviceAbstractionInterface* DeviceAbstractionFactory::getInterface(unsigned int typeId) {
    auto it = _interfaces.find(typeId);
    if (it == _interfaces.end())
        it = _interfaces.emplace(typeId, std::make_unique<DeviceAbstractionInterface>(typeId, "unknown"))
                 .first;
    return it->second.get();
}

DeviceAbstractionInterface* DeviceAbstractionFactory::getInterface(KivString const& typeName) {
    auto it = _typeIds.find(typeName);
    if (it == _typeIds.end()) throw BadDeviceAbstractionTypeException(typeName);
    return getInterface(it->second);
}

DeviceAbstraction* DeviceAbstractionFactory::CreateDeviceAbstraction(
    unsigned int typeId, unsigned int id, KivString name, DeviceAbstractionDefinition* definition) {
    return new DeviceAbstraction(id, std::move(name), *getInterface(typeId), definition);
}

DeviceAbstraction* DeviceAbstractionFactory::CreateDeviceAbstraction(
    KivString const& typeName, unsigned int id, KivString name, DeviceAbstractionDefinition* definition) {
    DeviceAbstractionInterface* type = getInterface(typeName);
    // Going through the virtual id overload lets a subclass that overrides it handle creation by
    // name too.
    return CreateDeviceAbstraction(type->getType(), id, std::move(name), definition);
}

}  // namespace OV4
