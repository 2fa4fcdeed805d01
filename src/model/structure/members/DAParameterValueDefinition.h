// DAParameterValueDefinition<T>: the parameter-value member of value type T with its literal. The
// literal goes to a parameter of type T only, under the parameter's range rule; the expression form
// reaches a parameter of any type. Defined for the sixteen value types only.
#pragma once

#include "model/structure/members/DAParameterValueDefinitionBase.h"

namespace OV4 {

template <class T>
class DAParameterValueDefinition : public DAParameterValueDefinitionBase {
public:
    /// Value zero, or empty for texts and blocks.
    DAParameterValueDefinition();
    DAParameterValueDefinition(KivString const& daName, KivString const& parameterName,
                               DAParameterIndex const& index, T const& value);
    /// Both the flag and the literal, as a stream may hold them.
    DAParameterValueDefinition(KivString const& daName, KivString const& parameterName,
                               DAParameterIndex const& index, bool useExpression, KivString const& expression,
                               T const& value);

    KivDataType getKivDataType() const override;
    /// Without the expression flag: the literal through the parameter of type T (another type:
    /// BadDAParameterTypeException, nothing written), then the DA's parameterHasBeenSet with whether
    /// it changed. With it: the base's expression write.
    void setParameter(DeviceAbstraction* da, unsigned int parameterId,
                      DAParameterIndex const& index) override;
    /// The target, the value in T's encoding, then the flag and the expression.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

    T const& getValue() const { return _value; }

private:
    T _value;
};

}  // namespace OV4
