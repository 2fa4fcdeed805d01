// DeviceAbstractionDefinition: the structure member (type 4) that declares one device abstraction of
// an object: its id before the expansion's DA offset, its type by id or, when the id is 0, by name,
// and its name pattern. Its member properties overwrite the type's default properties of the device
// abstraction made from it. Owned by its enclosing member; one thread at a time.
#pragma once

#include "DefinitionBase.h"
#include "KivString.h"

namespace OV4 {

class DeviceAbstractionDefinition : public DefinitionBase {
public:
    /// Id 0, type 0, no names.
    DeviceAbstractionDefinition();
    /// A type given by id; no type name.
    DeviceAbstractionDefinition(unsigned int id, unsigned int type, KivString const& name);
    /// A type given by name; type id 0.
    DeviceAbstractionDefinition(unsigned int id, KivString const& typeName, KivString const& name);

    unsigned int getMemberType() const override { return 4; }

    unsigned int getId() const { return _id; }
    /// 0: the type is named by getTypeName.
    unsigned int getType() const { return _type; }
    KivString getName() const { return _name; }
    KivString getTypeName() const { return _typeName; }

private:
    unsigned int _id;
    unsigned int _type;
    KivString _name;
    KivString _typeName;
};

}  // namespace OV4
