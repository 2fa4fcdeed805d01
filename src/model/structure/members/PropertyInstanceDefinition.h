// PropertyInstanceDefinition<T>: the property-instance member of value type T with its literal.
// Defined for the sixteen value types only.
#pragma once

#include "model/structure/members/PropertyInstanceDefinitionBase.h"

namespace OV4 {

template <class T>
class PropertyInstanceDefinition : public PropertyInstanceDefinitionBase {
public:
    /// Value zero, or empty for texts and blocks.
    PropertyInstanceDefinition();
    PropertyInstanceDefinition(KivString const& name, bool isExpression, KivString const& expression,
                               T const& value);

    /// Condition false: nothing. Else onPropertyInstance with the name and a value of type T: the
    /// literal, or with the expression flag the expression's number converted as T's fromDouble
    /// (numerical types), or its text parsed as T's fromString (texts, blocks, 64-bit integers). A
    /// failing expression gives 0 or the empty text.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    KivDataType getKivDataType() const override;
    /// The base's fields, then the value in T's encoding.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

    T const& getValue() const { return _value; }

private:
    T _value;
};

}  // namespace OV4
