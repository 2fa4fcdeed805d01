/*
 * Runs the expansion common to both port directions and streams the name pattern and type; the
 * virtual report picks the callback.
 */
#include "model/structure/wiring/PortDefinition.h"

#include "core/streams/KivStream.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"

namespace OV4 {

void PortDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                            bool reevaluate) {
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    // Expanded once, before the children run, so the begin and end reports carry the same name.
    info.getFullName(name, _name);
    report(structure, true, name);
    // The children work on a copy of the caller's MemberInfo.
    MemberInfo levels(info);
    expandChildren(structure, expandInfo, levels);
    report(structure, false, name);
}

void PortDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_name);
    out.writeKivULong(_type);
}

void PortDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_name);
    _type = in.readKivULong();
}

}  // namespace OV4
