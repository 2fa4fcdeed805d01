// DeviceAbstractionInterface: a device-abstraction type: its id and name, the parameters every block
// of the type gets (one definition each, owned, by id) and the properties every new block starts
// with. Concrete types, supplied by the embedding code, add their definitions and fill the defaults;
// a type no one registered is a bare interface named "unknown". Owned by its factory; one thread.
#pragma once

#include <map>
#include <memory>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class DAParameterDefinitionBase;  // one parameter of the type
class DeviceAbstraction;          // a block of the type

class DeviceAbstractionInterface {
public:
    using Properties = std::map<KivString, KivValue>;

    /// No parameter definitions, no default properties.
    DeviceAbstractionInterface(unsigned int typeId, KivString const& name);
    virtual ~DeviceAbstractionInterface();
    DeviceAbstractionInterface(DeviceAbstractionInterface const&) = delete;
    DeviceAbstractionInterface& operator=(DeviceAbstractionInterface const&) = delete;

    unsigned int getType() const { return _type; }
    KivString getName() const { return _name; }
    bool implementsType(unsigned int typeId) const { return typeId == _type; }

    /// Takes the definition under its id. A taken id throws DuplicateDAParameterException(id); the
    /// type is unchanged and the definition stays the caller's.
    void addParameterDefinition(DAParameterDefinitionBase* definition);
    /// One new parameter per definition, in id order, added to `da`. A parameter the block refuses
    /// (BadDAParameterException) is freed before the failure passes on.
    void addParameters(DeviceAbstraction& da);
    Properties const& getDefaultProperties() const { return _defaultProperties; }

protected:
    /// The properties every new block of the type starts with; concrete types fill them.
    Properties _defaultProperties;

private:
    unsigned int _type;
    KivString _name;
    std::map<unsigned int, std::unique_ptr<DAParameterDefinitionBase>> _parameterDefinitions;
};

}  // namespace OV4
