// DAReferenceDefinition: the structure member (type 5) that gives a local DA id to a device
// abstraction that already exists in this object or an enclosing one, named by a pattern expanded
// like the member's own name, or by the text an expression gives. Expands no children.
#pragma once

#include "model/structure/wiring/DeviceAbstractionDefinition.h"

namespace OV4 {

class DAReferenceDefinition : public DeviceAbstractionDefinition {
public:
    /// Empty reference, no expression.
    DAReferenceDefinition() = default;
    DAReferenceDefinition(unsigned int id, unsigned int type, KivString const& name,
                          KivString const& reference, bool isExpression);
    DAReferenceDefinition(unsigned int id, KivString const& typeName, KivString const& name,
                          KivString const& reference, bool isExpression);

    KivString getReference() const { return _reference; }

    // --- Member kind ---
    /// Condition false: nothing. Else onCCReference with id + DA offset, the full name and the
    /// target: the expression's text, or the reference as the naming state's member level (which
    /// it keeps afterwards).
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 5; }
    /// The DA member's body, String reference, UByte is expression.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    KivString _reference;
    bool _isExpression = false;
};

}  // namespace OV4
