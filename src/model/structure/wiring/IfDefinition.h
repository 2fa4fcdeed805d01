// IfDefinition: includes its children in an expansion only while its condition holds (member type 2;
// the test is the common part's condition). The mappings from SV ids and names back to definitions
// look through it whatever its condition, since they ask about the whole class.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class IfDefinition : public StructureMember {
public:
    IfDefinition() = default;
    explicit IfDefinition(KivString const& condition) { setCondition(condition); }

    // --- Member kind ---
    /// True at the first child that answers true.
    bool calculateSvInfo(unsigned short svId, MemberInfo& info) override;
    /// True at the first child that answers true.
    bool decodeName(KivString const& name, unsigned int& svId) override;
    /// Condition false: nothing; else the children, a failing one getting its debug info.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 2; }
};

}  // namespace OV4
