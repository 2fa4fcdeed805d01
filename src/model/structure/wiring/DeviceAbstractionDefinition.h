// DeviceAbstractionDefinition: the structure member (type 4) that declares one device abstraction of
// an object: its id before the expansion's DA offset, its type by id or, when the id is 0, by name,
// and its name pattern. Its member properties overwrite the type's default properties of the device
// abstraction made from it. Its children (parameter values, property instances) see its own id as
// the script variable "id". Owned by its enclosing member; one thread at a time.
#pragma once

#include "core/values/KivString.h"
#include "model/structure/members/DefinitionBase.h"

namespace OV4 {

class DeviceAbstractionDefinition : public DefinitionBase {
public:
    /// The one variable the member offers its children's expressions.
    static KivString const idString;

    /// Id 0, type 0, no names.
    DeviceAbstractionDefinition();
    /// A type given by id; no type name.
    DeviceAbstractionDefinition(unsigned int id, unsigned int type, KivString const& name);
    /// A type given by name; type id 0.
    DeviceAbstractionDefinition(unsigned int id, KivString const& typeName, KivString const& name);

    // --- Context ---
    /// A ULong holding the member's own id (without the DA offset), whatever the name.
    KivValue getVariable(KivString const& name) override;
    /// True exactly for "id".
    bool hasVariable(KivString const& name) override;

    // --- Member kind ---
    /// Condition false: nothing. Else the given naming state takes the name as its member level,
    /// onDA begins the DA (id + DA offset, full name), each child expands on its own copy of the
    /// naming state, and onDA ends it. A failing child gets its debug info; no end call then.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 4; }
    /// The common part, ULong id, ULong type, String name, String type name.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

    unsigned int getId() const { return _id; }
    /// 0: the type is named by getTypeName.
    unsigned int getType() const { return _type; }
    KivString getName() const { return _name; }
    KivString getTypeName() const { return _typeName; }

protected:
    /// The DA id of an expansion and the full name the naming state gives the member's name.
    unsigned int nameInstance(ExpandInfo const& expandInfo, MemberInfo& info, KivString& fullName) const;

private:
    unsigned int _id;
    unsigned int _type;
    KivString _name;
    KivString _typeName;
};

}  // namespace OV4
