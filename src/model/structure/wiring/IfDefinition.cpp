/*
 * Makes a condition decide whether its children expand, while lookups by id or name ask them in
 * order without testing it.
 */
#include "model/structure/wiring/IfDefinition.h"

#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"

namespace OV4 {

bool IfDefinition::calculateSvInfo(unsigned short svId, MemberInfo& info) {
    for (StructureMember* child : getChildren())
        if (child->calculateSvInfo(svId, info)) return true;
    return false;
}

bool IfDefinition::decodeName(KivString const& name, unsigned int& svId) {
    for (StructureMember* child : getChildren())
        if (child->decodeName(name, svId)) return true;
    return false;
}

void IfDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                          bool reevaluate) {
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    // The children get a MemberInfo copied from the caller's, so the caller's own object is not
    // handed down to them.
    MemberInfo levels(info);
    expandChildren(structure, expandInfo, levels);
}

}  // namespace OV4
