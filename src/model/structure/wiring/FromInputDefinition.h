// FromInputDefinition: a layout element (member type 11): the signal comes from the input port named by the
// expanded name pattern. The structure adds it to the open layout at index (0, 0).
#pragma once

#include "model/structure/wiring/PortElementDefinition.h"

namespace OV4 {

class FromInputDefinition : public PortElementDefinition {
public:
    FromInputDefinition() = default;
    FromInputDefinition(KivString const& name, unsigned int type) : PortElementDefinition(name, type) {}

    /// Condition false: nothing; else onFromInput with the expanded name.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 11; }
    /// "From input : " name " Type : " type.
    KivString toString(KivString const& name, DAParameterIndex const& index) const override;
};

}  // namespace OV4
