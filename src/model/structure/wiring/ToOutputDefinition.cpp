/*
 * Reports a layout element to the structure through onToOutput, once its condition holds and its
 * name is expanded.
 */
#include "model/structure/wiring/ToOutputDefinition.h"

#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"

namespace OV4 {

void ToOutputDefinition::expand(KivObjectStructure* structure, ExpandInfo const&, MemberInfo& info,
                                bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    info.getFullName(name, getName());
    structure->onToOutput(name, this);
}

KivString ToOutputDefinition::toString(KivString const& name, DAParameterIndex const&) const {
    // The text uses the name passed in, not the stored pattern.
    return describe("To output : ", name);
}

}  // namespace OV4
