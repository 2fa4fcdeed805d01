/*
 * Keeps the typed values of a parameter matrix and sends single-element writes down one path:
 * doubles, text, KivValues and streamed elements become a T and go to setValue, which finds the
 * element, limits numbers to the range, stores, marks the dirty bit and calls the listeners. Reads
 * come back through getValue, with the same index check. The value vector must stay as long as the
 * base's count, because an index is checked against the count and then used as a vector position.
 */
#include "model/da/DAParameter.h"

#include <type_traits>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/values/KivConversion.h"
#include "core/values/KivValueEntry.h"
#include "core/values/StringFormat.h"
#include "model/da/BadDAParameterIndexException.h"
#include "model/da/BadDAParameterTypeException.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DAParameterStreams.h"
#include "model/laws/ControlLawTraits.h"

namespace OV4 {

namespace {

// Parameters range-check the 64-bit integers too, unlike control laws.
template <class T>
constexpr bool rangeChecked = ControlLawTraits<T>::numerical || std::is_same<T, long long>::value ||
                              std::is_same<T, unsigned long long>::value;

// Decides what counts as a change in setValue: range-checked types compare by the same key that
// the range test uses, text and blocks by their own equality.
template <class T>
bool sameValue(T const& a, T const& b) {
    if constexpr (rangeChecked<T>) {
        // A NaN is never the same, so storing one always counts as a change.
        return ControlLawTraits<T>::key(a) == ControlLawTraits<T>::key(b);
    } else {
        return a == b;
    }
}

}  // namespace

template <class T>
DAParameter<T>::DAParameter() : _min(), _max(), _defaultValue(), _values(1, T()) {}

// The base is built first, so getCount() already gives the checked count when the vector is sized.
// The fill uses the member _defaultValue because the argument of that name has been moved from.
// The default is not brought into min..max.
template <class T>
DAParameter<T>::DAParameter(unsigned int id, KivString const& name, unsigned int flags, unsigned int portType,
                            T min, T max, T defaultValue, unsigned int width, unsigned int height,
                            KivString const& widthOption, KivString const& heightOption)
    : DAParameterBase(id, name, flags, portType, width, height, widthOption, heightOption),
      _min(std::move(min)),
      _max(std::move(max)),
      _defaultValue(std::move(defaultValue)),
      _values(getCount(), _defaultValue) {}

// --- Base interface ---

template <class T>
void DAParameter<T>::setSize(unsigned int width, unsigned int height) {
    // Throws before anything has changed, and turns a 0 in the local width or height into 1, so
    // reshape stores the corrected numbers.
    unsigned int const count = checkedCount(width, height);
    // getCount() is still the old count here because reshape comes last. Going from 2 x 2 to 3 x
    // 2, the value at (0, 1) has number 2 and is afterwards found at (2, 0).
    if (count != getCount()) _values.resize(count, _defaultValue);
    reshape(width, height, count);
}

template <class T>
bool DAParameter<T>::setValueFromDouble(double x, DAParameterIndex const& index) {
    T v{};
    fromDouble(x, v);
    return setValue(v, index);
}

template <class T>
double DAParameter<T>::getValueAsDouble(DAParameterIndex const& index) {
    return toDouble(getValue(index));
}

template <class T>
bool DAParameter<T>::setValueFromString(KivString const& text, DAParameterIndex const& index) {
    T v{};
    fromString(v, text);
    return setValue(v, index);
}

template <class T>
KivString DAParameter<T>::getValueAsString(DAParameterIndex const& index) {
    return toString(getValue(index), StringFormat(6, StringFormat::FLAG_STRIP_ZEROS));
}

template <class T>
KivValue DAParameter<T>::getValueAsKivValue(DAParameterIndex const& index) {
    return KivValue(getValue(index));
}

template <class T>
bool DAParameter<T>::setValueFromKivValue(KivValue const& value, DAParameterIndex const& index) {
    // The type code must match exactly; nothing is converted here, unlike in setValueFromDouble
    // and setValueFromString.
    if (value.getKivDataType() != KivTypeTraits<T>::code) throw BadDAParameterTypeException(getId());
    return setValue(value.get<T>(), index);
}

template <class T>
KivDataType DAParameter<T>::getKivDataType() {
    return KivTypeTraits<T>::code;
}

template <class T>
void DAParameter<T>::serialize(KivStream& out) const {
    serializeBase(out);
    writeEncoded(out, _min);
    writeEncoded(out, _max);
    writeEncoded(out, _defaultValue);
    serializeVector(out, _values);
}

template <class T>
void DAParameter<T>::deserialize(KivStream& in) {
    // Everything is read into locals in the order serialize wrote it, and members are replaced
    // only after the last check, so a stream that breaks off leaves the parameter intact.
    // Listeners are not told.
    Fields base = readBase(in);
    T min = readEncoded<T>(in);
    T max = readEncoded<T>(in);
    T defaultValue = readEncoded<T>(in);
    std::vector<T> values;
    deserializeVector(in, values);
    if (values.size() != base.count) throw KivStreamReadException();
    replaceBase(std::move(base));
    _min = std::move(min);
    _max = std::move(max);
    _defaultValue = std::move(defaultValue);
    _values = std::move(values);
}

template <class T>
void DAParameter<T>::serializeValue(KivStream& out, DAParameterIndex const& index) const {
    KivValue(getValue(index)).serialize(out);
}

template <class T>
void DAParameter<T>::deserializeValue(KivStream& in, DAParameterIndex const& index) {
    KivValue value;
    value.deserialize(in);
    // Going through setValue means a streamed element is range-limited, marked dirty and announced
    // like any other write.
    setValue(value.get<T>(), index);
}

// --- Typed access ---

template <class T>
unsigned int DAParameter<T>::elementOrThrow(DAParameterIndex const& index) const {
    unsigned int element = 0;
    if (!elementOf(index, element)) throw BadDAParameterIndexException(getId(), index);
    return element;
}

template <class T>
bool DAParameter<T>::setValue(T const& value, DAParameterIndex const& index) {
    // The index is resolved first, so a bad one throws with no value, dirty bit or listener
    // touched.
    unsigned int const element = elementOrThrow(index);
    T& stored = _values[element];
    bool changed;
    if constexpr (rangeChecked<T>) {
        using K = ControlLawTraits<T>;
        // With min 0 and max 10, -1 is kept as 0 and 12 as 10.
        T const& kept = K::key(value) < K::key(_min) ? _min : (K::key(value) > K::key(_max) ? _max : value);
        // Compared with the limited value, not the one passed in: with 10 stored and max 10,
        // writing 12 reports no change.
        changed = !sameValue(stored, kept);
        stored = kept;
    } else {
        changed = !sameValue(stored, value);
        if (changed) stored = value;
    }
    // On a sensor the dirty bit asks for a read from the hardware, so storing the value that was
    // read must not set it again.
    if (!isSensor()) markDirty(element);
    // Called after the store, so a listener that reads the element back gets the new value.
    callListeners(index, changed);
    return changed;
}

template <class T>
T DAParameter<T>::getValue(DAParameterIndex const& index) const {
    return _values[elementOrThrow(index)];
}

// The member bodies live in this source file, so a value type without a line here would fail to
// link.
template class DAParameter<signed char>;
template class DAParameter<unsigned char>;
template class DAParameter<short>;
template class DAParameter<unsigned short>;
template class DAParameter<int>;
template class DAParameter<unsigned int>;
template class DAParameter<float>;
template class DAParameter<double>;
template class DAParameter<KivBlock>;
template class DAParameter<KivString>;
template class DAParameter<long long>;
template class DAParameter<unsigned long long>;
template class DAParameter<KivBigBlock>;
template class DAParameter<KivUnits>;
template class DAParameter<KivPercent>;
template class DAParameter<KivError>;

}  // namespace OV4
