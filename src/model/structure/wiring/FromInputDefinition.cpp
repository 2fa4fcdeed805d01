/*
 * Reports an input port element to the structure under its expanded name; the expansion's offsets
 * play no part.
 */
#include "model/structure/wiring/FromInputDefinition.h"

#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"

namespace OV4 {

void FromInputDefinition::expand(KivObjectStructure* structure, ExpandInfo const&, MemberInfo& info,
                                 bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    info.getFullName(name, getName());
    structure->onFromInput(name, this);
}

// The index is ignored, since the text shows only the port's name and type.
KivString FromInputDefinition::toString(KivString const& name, DAParameterIndex const&) const {
    return describe("From input : ", name);
}

}  // namespace OV4
