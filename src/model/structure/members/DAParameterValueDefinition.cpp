/*
 * Assigns a value to a parameter of a device abstraction, either the typed constant stored here or
 * the result of an expression handled by the base class. The constant path checks the parameter's
 * type, stores the value and then informs the device abstraction. In the stream the constant sits
 * between the target and the expression.
 */
#include "model/structure/members/DAParameterValueDefinition.h"

#include "core/streams/KivStream.h"
#include "core/values/KivValueEntry.h"
#include "model/da/BadDAParameterTypeException.h"
#include "model/da/DAParameter.h"
#include "model/da/DeviceAbstraction.h"

namespace OV4 {

template <class T>
DAParameterValueDefinition<T>::DAParameterValueDefinition() : _value() {}

template <class T>
DAParameterValueDefinition<T>::DAParameterValueDefinition(KivString const& daName,
                                                          KivString const& parameterName,
                                                          DAParameterIndex const& index, T const& value)
    : DAParameterValueDefinitionBase(daName, parameterName, index), _value(value) {}

template <class T>
DAParameterValueDefinition<T>::DAParameterValueDefinition(KivString const& daName,
                                                          KivString const& parameterName,
                                                          DAParameterIndex const& index, bool useExpression,
                                                          KivString const& expression, T const& value)
    : DAParameterValueDefinitionBase(daName, parameterName, index, useExpression, expression),
      _value(value) {}

template <class T>
KivDataType DAParameterValueDefinition<T>::getKivDataType() const {
    // This code precedes the body in the stream and decides which instantiation is created on
    // reading, so it must match T.
    return KivTypeTraits<T>::code;
}

template <class T>
void DAParameterValueDefinition<T>::setParameter(DeviceAbstraction* da, unsigned int parameterId,
                                                 DAParameterIndex const& index) {
    // With an expression in use, the base class does the whole assignment and the stored constant
    // is ignored.
    if (useExpression()) {
        DAParameterValueDefinitionBase::setParameter(da, parameterId, index);
        return;
    }
    // The value type must match exactly, as nothing is converted: a definition of int aimed at an
    // unsigned int parameter throws, even for a value such as 5 that fits both.
    auto* parameter = dynamic_cast<DAParameter<T>*>(&da->getParameterBase(parameterId));
    if (!parameter) throw BadDAParameterTypeException(parameterId);
    bool changed = parameter->setValue(_value, index);
    // Called even when the value stayed the same; the changed flag carries that difference. It
    // follows setValue, so the parameter already holds the new value.
    da->parameterHasBeenSet(*parameter, index, changed);
}

template <class T>
void DAParameterValueDefinition<T>::serialize(KivStream& out) const {
    serializeTarget(out);
    // Written even when an expression is used, so the layout does not depend on that choice and
    // the reader can take the three parts unconditionally.
    writeEncoded(out, _value);
    serializeExpression(out);
}

template <class T>
void DAParameterValueDefinition<T>::deserialize(KivStream& in) {
    deserializeTarget(in);
    _value = readEncoded<T>(in);
    deserializeExpression(in);
}

// The template bodies are visible only in this file, so a value type without a line here would
// fail at link time wherever it is used.
template class DAParameterValueDefinition<signed char>;
template class DAParameterValueDefinition<unsigned char>;
template class DAParameterValueDefinition<short>;
template class DAParameterValueDefinition<unsigned short>;
template class DAParameterValueDefinition<int>;
template class DAParameterValueDefinition<unsigned int>;
template class DAParameterValueDefinition<float>;
template class DAParameterValueDefinition<double>;
template class DAParameterValueDefinition<KivBlock>;
template class DAParameterValueDefinition<KivString>;
template class DAParameterValueDefinition<long long>;
template class DAParameterValueDefinition<unsigned long long>;
template class DAParameterValueDefinition<KivBigBlock>;
template class DAParameterValueDefinition<KivUnits>;
template class DAParameterValueDefinition<KivPercent>;
template class DAParameterValueDefinition<KivError>;

}  // namespace OV4
