#include "FromDADefinition.h"

#include "ExpandInfo.h"
#include "KivObjectStructure.h"
#include "MemberInfo.h"
#include "model/da/DAParameterIndex.h"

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
