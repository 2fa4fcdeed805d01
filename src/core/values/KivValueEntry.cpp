/*
 * Does the typed work of a value entry: comparing, copying, converting and streaming the held T.
 * Overloads of lessThan, equalTo, writePayload and readPayload select each type's rule at compile
 * time. Methods that take another entry get it as a base reference, so they compare type codes
 * first and downcast only when these match. Conversions are handed to the functions of
 * KivConversion.h.
 */
#include "core/values/KivValueEntry.h"

#include <memory>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/values/KivConversion.h"

namespace OV4 {

namespace {

// --- Comparison rule of each type ---
template <class T>
bool lessThan(T const& a, T const& b) {
    // Serves the types that have their own operator<; the plain overloads below win for Units,
    // Percent and Error. A NaN is neither less nor greater than any number.
    return a < b;
}
bool lessThan(KivUnits const& a, KivUnits const& b) {
    return a.value < b.value;
}
bool lessThan(KivPercent const& a, KivPercent const& b) {
    return a.value < b.value;
}
bool lessThan(KivError const& a, KivError const& b) {
    return a.value < b.value;
}

// Floating point: IEEE equality is the rule wanted, NaN equal to nothing and 0.0 equal to -0.0.
template <class T>
bool equalTo(T const& a, T const& b) {
    return a == b;
}
bool equalTo(KivUnits const& a, KivUnits const& b) {
    return a.value == b.value;
}
bool equalTo(KivPercent const& a, KivPercent const& b) {
    return a.value == b.value;
}
bool equalTo(KivError const& a, KivError const& b) {
    return a.value == b.value;
}

// --- Stream payload of each type ---
void writePayload(KivStream& out, signed char v) {
    // Each held type needs its exact overload. Without this one a signed char would be promoted to
    // int and go out through writeKivLong, changing the stream format.
    out.writeKivByte(v);
}
void writePayload(KivStream& out, unsigned char v) {
    out.writeKivUByte(v);
}
void writePayload(KivStream& out, short v) {
    out.writeKivWord(v);
}
void writePayload(KivStream& out, unsigned short v) {
    out.writeKivUWord(v);
}
void writePayload(KivStream& out, int v) {
    out.writeKivLong(v);
}
void writePayload(KivStream& out, unsigned int v) {
    out.writeKivULong(v);
}
void writePayload(KivStream& out, float v) {
    out.writeKivFloat32(v);
}
void writePayload(KivStream& out, double v) {
    out.writeKivFloat64(v);
}
void writePayload(KivStream& out, KivBlock const& v) {
    out.writeKivBlock(v);
}
void writePayload(KivStream& out, KivString const& v) {
    out.writeKivString(v);
}
void writePayload(KivStream& out, long long v) {
    out.writeKivLong64(v);
}
void writePayload(KivStream& out, unsigned long long v) {
    out.writeKivULong64(v);
}
void writePayload(KivStream& out, KivBigBlock const& v) {
    out.writeKivBigBlock(v);
}
// Units and Percent share the Float64 payload, so only the type code written by KivValue tells the
// three apart.
void writePayload(KivStream& out, KivUnits const& v) {
    out.writeKivFloat64(v.value);
}
void writePayload(KivStream& out, KivPercent const& v) {
    out.writeKivFloat64(v.value);
}
void writePayload(KivStream& out, KivError const& v) {
    out.writeKivULong(v.value);
}

// Each reader must mirror the writePayload of its type, or everything after it in the stream is
// misread. The result is a reference parameter because overloads cannot differ by return type
// alone.
void readPayload(KivStream& in, signed char& v) {
    v = in.readKivByte();
}
void readPayload(KivStream& in, unsigned char& v) {
    v = in.readKivUByte();
}
void readPayload(KivStream& in, short& v) {
    v = in.readKivWord();
}
void readPayload(KivStream& in, unsigned short& v) {
    v = in.readKivUWord();
}
void readPayload(KivStream& in, int& v) {
    v = in.readKivLong();
}
void readPayload(KivStream& in, unsigned int& v) {
    v = in.readKivULong();
}
void readPayload(KivStream& in, float& v) {
    v = in.readKivFloat32();
}
void readPayload(KivStream& in, double& v) {
    v = in.readKivFloat64();
}
void readPayload(KivStream& in, KivBlock& v) {
    in.readKivBlock(v);
}
void readPayload(KivStream& in, KivString& v) {
    in.readKivString(v);
}
void readPayload(KivStream& in, long long& v) {
    v = in.readKivLong64();
}
void readPayload(KivStream& in, unsigned long long& v) {
    v = in.readKivULong64();
}
void readPayload(KivStream& in, KivBigBlock& v) {
    in.readKivBigBlock(v);
}
void readPayload(KivStream& in, KivUnits& v) {
    v.value = in.readKivFloat64();
}
void readPayload(KivStream& in, KivPercent& v) {
    v.value = in.readKivFloat64();
}
void readPayload(KivStream& in, KivError& v) {
    v.value = in.readKivULong();
}

}  // namespace

// The copy is on the heap for every T, including types a KivValue keeps inline, and the caller
// must delete it.
template <class T>
KivValueEntry<T>* KivValueEntry<T>::clone() const {
    return new KivValueEntry<T>(*this);
}

template <class T>
bool KivValueEntry<T>::equals(KivValueEntryBase const& other) const {
    // No numeric conversion takes place: a Word 5 and a Long 5 are unequal.
    if (other.getKivDataType() != kCode) return false;
    return equalTo(_value, static_cast<KivValueEntry<T> const&>(other)._value);
}

template <class T>
bool KivValueEntry<T>::operator<(KivValueEntryBase const& other) const {
    // Across types the code alone decides: Word 100 (code 2) is less than Long 1 (code 4), so a
    // sorted mix is grouped by type.
    if (other.getKivDataType() != kCode) return kCode < other.getKivDataType();
    return lessThan(_value, static_cast<KivValueEntry<T> const&>(other)._value);
}

template <class T>
bool KivValueEntry<T>::operator>(KivValueEntryBase const& other) const {
    if (other.getKivDataType() != kCode) return kCode > other.getKivDataType();
    // Swaps the operands instead of negating operator<, so equal values give false in both
    // directions.
    return lessThan(static_cast<KivValueEntry<T> const&>(other)._value, _value);
}

template <class T>
void KivValueEntry<T>::copy(KivValueEntryBase const& other) {
    // Throws before the held value is touched. KivValue's assignment compares the codes itself and
    // calls this only when they match.
    if (other.getKivDataType() != kCode) throw KivValueTypeException();
    _value = static_cast<KivValueEntry<T> const&>(other)._value;
}

template <class T>
double KivValueEntry<T>::toDouble() const {
    // The OV4:: prefix is required, since the member of the same name hides the namespace
    // function.
    return OV4::toDouble(_value);
}

template <class T>
void KivValueEntry<T>::fromDouble(double x) {
    OV4::fromDouble(x, _value);
}

template <class T>
KivString KivValueEntry<T>::toString() const {
    return OV4::toString(_value, StringFormat());
}

template <class T>
void KivValueEntry<T>::fromString(KivString const& text) {
    // The target is the first argument here but the second in the fromDouble call.
    OV4::fromString(_value, text);
}

template <class T>
void KivValueEntry<T>::serialize(KivStream& out) const {
    // Writes no type code, so whoever reads the payload back must already know T, as readEncoded
    // does.
    writePayload(out, _value);
}

template <class T>
void KivValueEntry<T>::deserialize(KivStream& in) {
    readPayload(in, _value);
}

// Must follow the member definitions above and match the extern declarations in the header; a type
// missing here would fail to link wherever it is used.
template class KivValueEntry<signed char>;
template class KivValueEntry<unsigned char>;
template class KivValueEntry<short>;
template class KivValueEntry<unsigned short>;
template class KivValueEntry<int>;
template class KivValueEntry<unsigned int>;
template class KivValueEntry<float>;
template class KivValueEntry<double>;
template class KivValueEntry<KivBlock>;
template class KivValueEntry<KivString>;
template class KivValueEntry<long long>;
template class KivValueEntry<unsigned long long>;
template class KivValueEntry<KivBigBlock>;
template class KivValueEntry<KivUnits>;
template class KivValueEntry<KivPercent>;
template class KivValueEntry<KivError>;

}  // namespace OV4
