// ConfigValue: the typed value a configuration object keeps per property, a UByte or a Long.
//
// The model stores every property as a UByte; callers pass Long fallbacks to getProperty. This is
// the part of the value layer's tagged value that the model needs, with the same names and the same
// type-mismatch failure, so that the model can move onto that value type without changing its calls.
#pragma once

#include "KivDataType.h"
#include "KivString.h"

class ConfigValue {
public:
    /// A UByte (type code 1) holding `value`.
    ConfigValue(unsigned char value);
    /// A Long (type code 4) holding `value`.
    ConfigValue(int value);

    /// The type code of the held value: KIV_UBYTE or KIV_LONG.
    OV4::KivDataType getKivDataType() const { return _type; }

    /// The held value as T (unsigned char or int). Throws OV4::KivValueTypeException
    /// ("KivValue type missmatch") when T is not the held type.
    template <typename T>
    T const& get() const;

    /// Plain decimal digits, with a leading minus sign for a negative Long.
    OV4::KivString toString() const;

    bool operator==(ConfigValue const& other) const;
    bool operator!=(ConfigValue const& other) const { return !(*this == other); }

private:
    OV4::KivDataType _type;
    unsigned char _ubyte = 0;
    int _long = 0;
};

template <>
unsigned char const& ConfigValue::get<unsigned char>() const;
template <>
int const& ConfigValue::get<int>() const;
