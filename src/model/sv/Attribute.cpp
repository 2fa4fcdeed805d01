/*
 * Implements the typed attribute as a template and instantiates it for a fixed list of types at
 * the end. The setters funnel into setValue: double and text are converted to T first, while a
 * KivValue is taken directly or goes through its text. A body read by deserialize is assigned
 * straight to the members, whereas deserializeValue goes through the setters, so its value is
 * clamped where T is numerical. getProperty asks the instance map before the linked definition,
 * which may be null.
 */
#include "model/sv/Attribute.h"

#include "core/streams/KivStream.h"
#include "core/values/KivBlock.h"
#include "core/values/KivConversion.h"
#include "core/values/KivValueEntry.h"
#include "core/values/StringFormat.h"
#include "model/laws/ControlLawTraits.h"
#include "model/sv/BadAttributeTypeException.h"
#include "model/sv/IAttributeDefinition.h"

namespace OV4 {

namespace {

// The attribute text format: precision 6, trailing zeros and a bare point cut.
template <class T>
KivString attributeText(T const& v) {
    // So a double of 2.5 reads "2.5" rather than "2.500000".
    return toString(v, StringFormat(6, StringFormat::FLAG_STRIP_ZEROS));
}

// Instance properties are written from version 9 on; older streams end the body after the enums.
constexpr unsigned int kPropertiesVersion = 9;
constexpr unsigned int kVersionProperty = 0;

}  // namespace

template <class T>
Attribute<T>::Attribute() : AttributeBase(0, KivString()), _min(), _max(), _value(), _definition(nullptr) {}

template <class T>
Attribute<T>::Attribute(unsigned short id, KivString const& name, T min, T max, T value,
                        IAttributeDefinition const* definition)
    : AttributeBase(id, name),
      _min(std::move(min)),
      _max(std::move(max)),
      _value(std::move(value)),
      _definition(definition) {}

// --- Type and value ---

template <class T>
IAttributeDefinition const* Attribute<T>::getDefinition() const {
    return _definition;
}

template <class T>
KivDataType Attribute<T>::getKivDataType() const {
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no argument, and hides the free function.
    return OV4::getKivDataType(_value);
}

template <class T>
double Attribute<T>::getValueAsDouble() const {
    return toDouble(_value);
}

template <class T>
KivString Attribute<T>::getValueAsString() const {
    return attributeText(_value);
}

template <class T>
KivValue Attribute<T>::getValueAsKivValue() const {
    return KivValue(_value);
}

template <class T>
double Attribute<T>::getMinAsUnits() const {
    return toDouble(_min);
}

template <class T>
double Attribute<T>::getMaxAsUnits() const {
    return toDouble(_max);
}

template <class T>
KivString Attribute<T>::getMinAsString() const {
    return attributeText(_min);
}

template <class T>
KivString Attribute<T>::getMaxAsString() const {
    return attributeText(_max);
}

template <class T>
KivValue Attribute<T>::getMinAsKivValue() const {
    return KivValue(_min);
}

template <class T>
KivValue Attribute<T>::getMaxAsKivValue() const {
    return KivValue(_max);
}

// --- Stream forms ---

template <class T>
void Attribute<T>::serialize(KivStream& out) const {
    // The field order is the stream format, and deserialize reads in the same order; the type code
    // is not part of it but is written by serializeAttribute.
    out.writeKivUWord(_id);
    out.writeKivString(_name);
    writeEncoded(out, _min);
    writeEncoded(out, _max);
    writeEncoded(out, _value);
    out << _enums;
    serializeMap(out, _instanceProperties);
}

template <class T>
void Attribute<T>::deserialize(KivStream& in) {
    _id = in.readKivUWord();
    in.readKivString(_name);
    // Assigned directly rather than through setValue, so the limits and value arrive exactly as
    // streamed.
    _min = readEncoded<T>(in);
    _max = readEncoded<T>(in);
    _value = readEncoded<T>(in);
    in >> _enums;
    // For a version below 9 reading stops after the enums, and the instance properties keep what
    // they held before.
    if (in.getProperty(kVersionProperty) >= kPropertiesVersion) deserializeMap(in, _instanceProperties);
}

template <class T>
void Attribute<T>::serializeValue(KivStream& out) const {
    KivValue(_value).serialize(out);
}

template <class T>
void Attribute<T>::deserializeValue(KivStream& in) {
    // The try covers both the read and the conversion, since a type mismatch can surface in
    // either; other exceptions pass through unchanged.
    try {
        KivValue value;
        value.deserialize(in);
        setValueFromKivValue(value);
    } catch (KivValueTypeException const&) {
        throw BadAttributeTypeException(_id);
    }
}

// --- Properties ---

template <class T>
KivValue Attribute<T>::getProperty(KivString const& name, KivValue const& defaultValue) const {
    auto it = _instanceProperties.find(name);
    if (it != _instanceProperties.end()) return it->second;
    if (_definition) return _definition->getProperty(name, defaultValue);
    return defaultValue;
}

template <class T>
void Attribute<T>::getProperties(std::map<KivString, KivValue>& properties) const {
    if (!_definition) {
        // Without a definition the caller's map is replaced whole, so entries it already held are
        // lost.
        properties = _instanceProperties;
        return;
    }
    // A name in both keeps the definition's value here, although getProperty answers the instance's.
    _definition->getProperties(properties);
    for (auto const& entry : _instanceProperties) properties.insert(entry);
}

template <class T>
void Attribute<T>::setInstanceProperty(KivString const& name, KivValue const& value) {
    // Adds the name or overwrites its earlier value; the definition's property is untouched but
    // hidden from getProperty.
    _instanceProperties[name] = value;
}

// --- Setters ---

template <class T>
void Attribute<T>::setValueFromKivValue(KivValue const& value) {
    // get<T> is reached only when the type codes match; any other type is converted by way of its
    // text.
    if (value.getKivDataType() == getKivDataType())
        setValue(value.get<T>());
    else
        setValueFromString(value.toString());
}

template <class T>
void Attribute<T>::setValueFromDouble(double x) {
    T v{};
    // Converted to T before clamping, so setValue compares the limits with the value in its final
    // type.
    fromDouble(x, v);
    setValue(v);
}

template <class T>
void Attribute<T>::setValueFromString(KivString const& text) {
    T v{};
    fromString(v, text);
    setValue(v);
}

template <class T>
void Attribute<T>::setValue(T const& value) {
    // The compile-time test keeps the key comparisons from being instantiated for types that are
    // not numerical.
    if constexpr (ControlLawTraits<T>::numerical) {
        using K = ControlLawTraits<T>;
        // With limits 0 to 10, -3 becomes 0 and 12 becomes 10. Min is tested first, so with min 10
        // and max 0 a 5 gives 10, while a 12 passes the first test and gives 0. NaN fails both
        // comparisons and reaches the last branch.
        if (K::key(value) < K::key(_min))
            _value = _min;
        else if (K::key(value) > K::key(_max))
            _value = _max;
        else
            _value = value;
    } else {
        _value = value;
    }
}

// The member definitions live in this source file, so other sources can link only against the
// types listed here; a further value type needs its own line.
template class Attribute<signed char>;
template class Attribute<unsigned char>;
template class Attribute<short>;
template class Attribute<unsigned short>;
template class Attribute<int>;
template class Attribute<unsigned int>;
template class Attribute<float>;
template class Attribute<double>;
template class Attribute<KivBlock>;
template class Attribute<KivString>;
template class Attribute<long long>;
template class Attribute<unsigned long long>;
template class Attribute<KivBigBlock>;
template class Attribute<KivUnits>;
template class Attribute<KivPercent>;
template class Attribute<KivError>;

}  // namespace OV4
