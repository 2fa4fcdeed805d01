#include "model/structure/wiring/FromDADefinition.h"

#include "model/da/DAParameterIndex.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"

namespace OV4 {

void FromDADefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                              bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    info.getFullName(name, getDAName());
    structure->onFromDA(name, this, DAParameterIndex(expandInfo.indexXOffset, expandInfo.indexYOffset));
}

KivString FromDADefinition::toString(KivString const& name, DAParameterIndex const& index) const {
    // The two element texts differ by the blank after the comma; readers of them rely on it.
    return describe("From DA : ", name, index, ",");
}

}  // namespace OV4
