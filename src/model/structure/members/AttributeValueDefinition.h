// AttributeValueDefinition: sets a named attribute of the SV being defined from an expression
// (member type 18); the structure applies a number or a text, as the expression gives.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class AttributeValueDefinition : public StructureMember {
public:
    AttributeValueDefinition() = default;
    AttributeValueDefinition(KivString const& name, KivString const& expression)
        : _name(name), _expression(expression) {}

    /// The attribute's name.
    KivString const& getName() const { return _name; }

    // --- Member kind ---
    /// Condition false: nothing; else the number or the text form of onAttributeValue.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 18; }
    /// The common part, String name, String expression.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    KivString _name;
    KivString _expression;
};

}  // namespace OV4
