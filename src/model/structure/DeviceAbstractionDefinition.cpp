/*
 * Sets up a definition whose type is held in one of two forms, id or name.
 */
#include "DeviceAbstractionDefinition.h"

namespace OV4 {

DeviceAbstractionDefinition::DeviceAbstractionDefinition() : _id(0), _type(0) {}

// A type of 0 passed here would read as a type given by name, while _typeName stays empty.
DeviceAbstractionDefinition::DeviceAbstractionDefinition(unsigned int id, unsigned int type,
                                                         KivString const& name)
    : _id(id), _type(type), _name(name) {}

DeviceAbstractionDefinition::DeviceAbstractionDefinition(unsigned int id, KivString const& typeName,
                                                         KivString const& name)
    : _id(id), _type(0), _name(name), _typeName(typeName) {}

}  // namespace OV4
