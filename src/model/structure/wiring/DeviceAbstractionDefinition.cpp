/*
 * Declares a device abstraction to the structure and expands its children between an opening and a
 * closing onDA. The id and full name are worked out once by nameInstance, which derived members
 * can use too, and both calls receive the same pair. The type is only stored and streamed here, as
 * an id or a name.
 */
#include "model/structure/wiring/DeviceAbstractionDefinition.h"

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"

namespace OV4 {

KivString const DeviceAbstractionDefinition::idString("id");

DeviceAbstractionDefinition::DeviceAbstractionDefinition() : _id(0), _type(0) {}

DeviceAbstractionDefinition::DeviceAbstractionDefinition(unsigned int id, unsigned int type,
                                                         KivString const& name)
    : _id(id), _type(type), _name(name) {}

DeviceAbstractionDefinition::DeviceAbstractionDefinition(unsigned int id, KivString const& typeName,
                                                         KivString const& name)
    : _id(id), _type(0), _name(name), _typeName(typeName) {}

// --- Context ---

KivValue DeviceAbstractionDefinition::getVariable(KivString const&) {
    // Children's expressions see the declared id: with id 5 and a DA offset of 10 they get 5,
    // while onDA gets 15.
    return KivValue(_id);
}

bool DeviceAbstractionDefinition::hasVariable(KivString const& name) {
    return name == idString;
}

// --- Member kind ---

unsigned int DeviceAbstractionDefinition::nameInstance(ExpandInfo const& expandInfo, MemberInfo& info,
                                                       KivString& fullName) const {
    // The level stays set in the caller's naming state, so the children copied from it expand
    // beneath this name.
    info.setName(GROUP_MEMBER, _name);
    info.getFullName(fullName);
    return _id + expandInfo.daOffset;
}

void DeviceAbstractionDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo,
                                         MemberInfo& info, bool reevaluate) {
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    unsigned int daId = nameInstance(expandInfo, info, name);
    structure->onDA(true, daId, name, this);
    for (StructureMember* child : getChildren()) {
        // A fresh copy for each child keeps the levels one child sets from leaking into the next
        // sibling's names.
        MemberInfo levels(info);
        try {
            // Children are told to reevaluate their conditions whatever this call was given.
            child->expand(structure, expandInfo, levels, true);
        } catch (OV4Exception& e) {
            e.addInfo(child->getDebugInfo());
            // Rethrows the same exception object, so each enclosing device abstraction can add its
            // own child's info, innermost first.
            throw;
        }
    }
    structure->onDA(false, daId, name, this);
}

void DeviceAbstractionDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivULong(_id);
    out.writeKivULong(_type);
    out.writeKivString(_name);
    out.writeKivString(_typeName);
}

void DeviceAbstractionDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    _id = in.readKivULong();
    _type = in.readKivULong();
    in.readKivString(_name);
    in.readKivString(_typeName);
}

}  // namespace OV4
