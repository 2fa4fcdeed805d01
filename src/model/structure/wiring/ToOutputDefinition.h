// ToOutputDefinition: a layout element (member type 12): the signal goes to the output port named by the
// expanded name pattern. The structure adds it to the open layout at index (0, 0).
#pragma once

#include "model/structure/wiring/PortElementDefinition.h"

namespace OV4 {

class ToOutputDefinition : public PortElementDefinition {
public:
    ToOutputDefinition() = default;
    ToOutputDefinition(KivString const& name, unsigned int type) : PortElementDefinition(name, type) {}

    /// Condition false: nothing; else onToOutput with the expanded name.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 12; }
    /// "To output : " name " Type : " type.
    KivString toString(KivString const& name, DAParameterIndex const& index) const override;
};

}  // namespace OV4
