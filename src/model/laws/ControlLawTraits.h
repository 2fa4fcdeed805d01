// ControlLawTraits<T>: what a control law needs to know about its value type at compile time.
//
// `numerical` matches isNumericalType: the 64-bit integers, text and byte strings take the plain
// paths (no range check, no position, plain text). `key` gives the number that orders and compares
// a numerical value (the held number of Units, Percent and Error).
#pragma once

#include <type_traits>

#include "core/values/KivDataType.h"

namespace OV4 {

template <class T>
struct ControlLawTraits {
    static constexpr bool numerical = std::is_arithmetic<T>::value && !std::is_same<T, long long>::value &&
                                      !std::is_same<T, unsigned long long>::value;
    static T const& key(T const& v) { return v; }
};

template <>
struct ControlLawTraits<KivUnits> {
    static constexpr bool numerical = true;
    static double key(KivUnits const& v) { return v.value; }
};

template <>
struct ControlLawTraits<KivPercent> {
    static constexpr bool numerical = true;
    static double key(KivPercent const& v) { return v.value; }
};

template <>
struct ControlLawTraits<KivError> {
    static constexpr bool numerical = true;
    static unsigned int key(KivError const& v) { return v.value; }
};

}  // namespace OV4
