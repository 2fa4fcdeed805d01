// TypeRange<T>: the full range of a value type as the type laws and default laws give it.
//
// Float and double stop at the round figures 3.4e38 and 1.7e308, below the largest values of their
// types; Units, Percent and Error have the range 0 to 0, text and blocks empty bounds. Functions, not
// objects, so that laws built while the library's statics are built can use them in any order.
#pragma once

#include <limits>

#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"
#include "core/values/KivString.h"

namespace OV4 {

template <class T>
struct TypeRange {
    static T min() { return std::numeric_limits<T>::min(); }
    static T max() { return std::numeric_limits<T>::max(); }
};

template <>
struct TypeRange<float> {
    static float min() { return -3.4e38f; }
    static float max() { return 3.4e38f; }
};

template <>
struct TypeRange<double> {
    static double min() { return -1.7e308; }
    static double max() { return 1.7e308; }
};

template <>
struct TypeRange<KivString> {
    static KivString min() { return KivString(); }
    static KivString max() { return KivString(); }
};

template <>
struct TypeRange<KivBlock> {
    static KivBlock min() { return KivBlock(); }
    static KivBlock max() { return KivBlock(); }
};

template <>
struct TypeRange<KivBigBlock> {
    static KivBigBlock min() { return KivBigBlock(); }
    static KivBigBlock max() { return KivBigBlock(); }
};

template <>
struct TypeRange<KivUnits> {
    static KivUnits min() { return KivUnits{0.0}; }
    static KivUnits max() { return KivUnits{0.0}; }
};

template <>
struct TypeRange<KivPercent> {
    static KivPercent min() { return KivPercent{0.0}; }
    static KivPercent max() { return KivPercent{0.0}; }
};

template <>
struct TypeRange<KivError> {
    static KivError min() { return KivError{0}; }
    static KivError max() { return KivError{0}; }
};

}  // namespace OV4
