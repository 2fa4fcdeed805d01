// FromDADefinition: a layout element (member type 15): the signal comes from a parameter of the
// device abstraction named by the expanded DA name pattern, at the element where the expansion's
// x and y offsets stand.
#pragma once

#include "model/structure/wiring/DAElementDefinition.h"

namespace OV4 {

class FromDADefinition : public DAElementDefinition {
public:
    FromDADefinition() = default;
    FromDADefinition(KivString const& daName, KivString const& parameter, unsigned int value)
        : DAElementDefinition(daName, parameter, value) {}

    /// Condition false: nothing; else onFromDA with the expanded DA name and the offsets as index.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 15; }
    /// "From DA : " name "(" parameter "[" x "," y "])".
    KivString toString(KivString const& name, DAParameterIndex const& index) const override;
};

}  // namespace OV4
