/*
 * Supplies a typed property value to the structure during expansion, taken from the stored literal
 * or computed from an expression. The evaluation helper chooses between a numeric and a textual
 * script result by value type, and expand wraps the outcome so that the structure receives the
 * same type either way. Streaming puts the typed literal after the fields of the base.
 */
#include "model/structure/members/PropertyInstanceDefinition.h"

#include "core/streams/KivStream.h"
#include "core/values/KivConversion.h"
#include "core/values/KivValueEntry.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectStructure.h"

namespace OV4 {

namespace {

// The expression's value by the type's rule: numerical types take the number, the others the text.
template <class T>
T evaluated(KivString const& expression, ScriptVariableContext* context) {
    // Value-initialized because it is passed to isNumericalType, which goes by its type, before
    // anything is assigned.
    T value{};
    ScriptManager* host = ScriptManager::getScriptManager();
    // An ordinary if, so both branches must compile for every T. The 64-bit integers take the text
    // branch: a double holds whole numbers exactly only up to 2^53, so 9007199254740993 would come
    // back as 9007199254740992.
    if (isNumericalType(value)) {
        fromDouble(host->evaluate(expression, context, 0.0), value);
    } else {
        KivString text;
        host->evaluate(expression, context, text);
        fromString(value, text);
    }
    return value;
}

}  // namespace

template <class T>
PropertyInstanceDefinition<T>::PropertyInstanceDefinition() : _value() {}

template <class T>
PropertyInstanceDefinition<T>::PropertyInstanceDefinition(KivString const& name, bool isExpression,
                                                          KivString const& expression, T const& value)
    : PropertyInstanceDefinitionBase(name, isExpression, expression), _value(value) {}

template <class T>
void PropertyInstanceDefinition<T>::expand(KivObjectStructure* structure, ExpandInfo const&, MemberInfo&,
                                           bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    // The script runs only when the flag is set; otherwise the literal is used and the expression
    // text is ignored. Either way the KivValue is built from a T, so its type matches
    // getKivDataType.
    KivValue value(isExpression() ? evaluated<T>(getExpression(), this) : _value);
    structure->onPropertyInstance(getName(), value, this);
}

template <class T>
KivDataType PropertyInstanceDefinition<T>::getKivDataType() const {
    return KivTypeTraits<T>::code;
}

template <class T>
void PropertyInstanceDefinition<T>::serialize(KivStream& out) const {
    PropertyInstanceDefinitionBase::serialize(out);
    writeEncoded(out, _value);
}

template <class T>
void PropertyInstanceDefinition<T>::deserialize(KivStream& in) {
    // The base fields come first in the stream, so they have to be consumed before the literal can
    // be decoded.
    PropertyInstanceDefinitionBase::deserialize(in);
    _value = readEncoded<T>(in);
}

// The member bodies live in this source file, so other sources can link only against the types
// instantiated here. A further value type needs its own line.
template class PropertyInstanceDefinition<signed char>;
template class PropertyInstanceDefinition<unsigned char>;
template class PropertyInstanceDefinition<short>;
template class PropertyInstanceDefinition<unsigned short>;
template class PropertyInstanceDefinition<int>;
template class PropertyInstanceDefinition<unsigned int>;
template class PropertyInstanceDefinition<float>;
template class PropertyInstanceDefinition<double>;
template class PropertyInstanceDefinition<KivBlock>;
template class PropertyInstanceDefinition<KivString>;
template class PropertyInstanceDefinition<long long>;
template class PropertyInstanceDefinition<unsigned long long>;
template class PropertyInstanceDefinition<KivBigBlock>;
template class PropertyInstanceDefinition<KivUnits>;
template class PropertyInstanceDefinition<KivPercent>;
template class PropertyInstanceDefinition<KivError>;

}  // namespace OV4
