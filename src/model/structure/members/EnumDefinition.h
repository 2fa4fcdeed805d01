// EnumDefinition: adds one enumeration text to the SV or attribute being defined (member type 16):
// its text as it stands, or the text an expression gives.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class EnumDefinition : public StructureMember {
public:
    EnumDefinition() = default;
    EnumDefinition(KivString const& text, bool isExpression) : _text(text), _isExpression(isExpression) {}

    // --- Member kind ---
    /// Condition false: nothing; else onEnum with the text, or with the expression's text result
    /// (empty when the expression fails).
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 16; }
    /// The common part, String text, UByte is expression.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    KivString _text;
    bool _isExpression = false;
};

}  // namespace OV4
