/*
 * Expands a child object into a structure between paired onPO calls, and streams its class id and
 * name.
 */
#include "model/structure/KivObjectDefinition.h"

#include "core/streams/KivStream.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"

namespace OV4 {

void KivObjectDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo,
                                 MemberInfo& info, bool reevaluate) {
    // Held until expand returns, so definitions nested below run while it is alive.
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    info.setName(GROUP_MEMBER, _name);
    KivString name;
    info.getFullName(name);
    structure->onPO(true, name, this);
    // Children work on a copy, so naming levels they set do not reach the caller's info.
    MemberInfo levels(info);
    expandChildren(structure, expandInfo, levels);
    structure->onPO(false, name, this);
}

void KivObjectDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivUWord(_classId);
    out.writeKivString(_name);
}

// Must read in the order serialize writes: common part, class id, name.
void KivObjectDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    _classId = in.readKivUWord();
    in.readKivString(_name);
}

}  // namespace OV4
