// KivValueEntry<T>: the value entry of one held type, the typed work behind every KivValue.
//
// Instantiated for exactly the sixteen held types of the data model (KivTypeTraits below); each
// instantiation fixes its code, its comparison rule, its conversions and its stream payload.
// Entries of codes 0-7, 10 and 11 fit the inline slot of a KivValue (one vtable pointer and at most
// eight bytes of value).
#pragma once

#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "core/values/KivValueEntryBase.h"

namespace OV4 {

// --- Code of each held type, known at compile time ---
template <class T>
struct KivTypeTraits;  // left undefined: only the sixteen held types have a code
template <>
struct KivTypeTraits<signed char> {
    static constexpr KivDataType code = KIV_BYTE;
};
template <>
struct KivTypeTraits<unsigned char> {
    static constexpr KivDataType code = KIV_UBYTE;
};
template <>
struct KivTypeTraits<short> {
    static constexpr KivDataType code = KIV_WORD;
};
template <>
struct KivTypeTraits<unsigned short> {
    static constexpr KivDataType code = KIV_UWORD;
};
template <>
struct KivTypeTraits<int> {
    static constexpr KivDataType code = KIV_LONG;
};
template <>
struct KivTypeTraits<unsigned int> {
    static constexpr KivDataType code = KIV_ULONG;
};
template <>
struct KivTypeTraits<float> {
    static constexpr KivDataType code = KIV_FLOAT32;
};
template <>
struct KivTypeTraits<double> {
    static constexpr KivDataType code = KIV_FLOAT64;
};
template <>
struct KivTypeTraits<KivBlock> {
    static constexpr KivDataType code = KIV_BLOCK;
};
template <>
struct KivTypeTraits<KivString> {
    static constexpr KivDataType code = KIV_STRING;
};
template <>
struct KivTypeTraits<long long> {
    static constexpr KivDataType code = KIV_LONG64;
};
template <>
struct KivTypeTraits<unsigned long long> {
    static constexpr KivDataType code = KIV_ULONG64;
};
template <>
struct KivTypeTraits<KivBigBlock> {
    static constexpr KivDataType code = KIV_BIGBLOCK;
};
template <>
struct KivTypeTraits<KivUnits> {
    static constexpr KivDataType code = KIV_UNITS;
};
template <>
struct KivTypeTraits<KivPercent> {
    static constexpr KivDataType code = KIV_PERCENT;
};
template <>
struct KivTypeTraits<KivError> {
    static constexpr KivDataType code = KIV_ERROR;
};

/// True for the codes whose entry a KivValue keeps in its inline slot: 0-7, 10 and 11. The rule is by
/// code, not by size: Units, Percent and Error live on the heap although they would fit.
constexpr bool isInlineDataType(KivDataType code) {
    return code <= KIV_FLOAT64 || code == KIV_LONG64 || code == KIV_ULONG64;
}

template <class T>
class KivValueEntry : public KivValueEntryBase {
public:
    static constexpr KivDataType kCode = KivTypeTraits<T>::code;

    /// The type's zero or empty value.
    KivValueEntry() : _value() {}
    explicit KivValueEntry(T const& value) : _value(value) {}
    KivValueEntry(KivValueEntry const& other) = default;
    KivValueEntry& operator=(KivValueEntry const&) = delete;

    T const& getValue() const { return _value; }
    T& getValue() { return _value; }

    // --- KivValueEntryBase ---
    KivValueEntry* clone() const override;
    bool equals(KivValueEntryBase const& other) const override;
    bool operator<(KivValueEntryBase const& other) const override;
    bool operator>(KivValueEntryBase const& other) const override;
    void copy(KivValueEntryBase const& other) override;
    double toDouble() const override;
    void fromDouble(double x) override;
    KivString toString() const override;
    void fromString(KivString const& text) override;
    KivDataType getKivDataType() const override { return kCode; }
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    T _value;
};

/// One value in its type's stream encoding, the payload of its KivValue without the type code.
template <class T>
void writeEncoded(KivStream& out, T const& v) {
    KivValueEntry<T>(v).serialize(out);
}

/// Reads one value written by writeEncoded.
template <class T>
T readEncoded(KivStream& in) {
    KivValueEntry<T> entry;
    entry.deserialize(in);
    return entry.getValue();
}

// Every instantiation lives in KivValueEntry.cpp.
extern template class KivValueEntry<signed char>;
extern template class KivValueEntry<unsigned char>;
extern template class KivValueEntry<short>;
extern template class KivValueEntry<unsigned short>;
extern template class KivValueEntry<int>;
extern template class KivValueEntry<unsigned int>;
extern template class KivValueEntry<float>;
extern template class KivValueEntry<double>;
extern template class KivValueEntry<KivBlock>;
extern template class KivValueEntry<KivString>;
extern template class KivValueEntry<long long>;
extern template class KivValueEntry<unsigned long long>;
extern template class KivValueEntry<KivBigBlock>;
extern template class KivValueEntry<KivUnits>;
extern template class KivValueEntry<KivPercent>;
extern template class KivValueEntry<KivError>;

}  // namespace OV4
