// SVDefinition<T>: the typed state-variable definition. Here: the default control law of each value
// type, which serves every definition whose class id names no registered law.
//
// The sixteen default laws are built at load time, each with no unit, the full range of its type and
// no out values, and are never changed. They copy no other static object, so they are ready whatever
// the order in which the library's statics are built.
#pragma once

#include "KivBlock.h"
#include "KivDataType.h"
#include "KivString.h"
#include "model/laws/ControlLaw.h"

namespace OV4 {

template <class T>
class SVDefinition {
public:
    /// The law of definitions of type T that have no law of their own.
    static ControlLaw<T> _defaultControlLaw;
};

template <>
ControlLaw<signed char> SVDefinition<signed char>::_defaultControlLaw;
template <>
ControlLaw<unsigned char> SVDefinition<unsigned char>::_defaultControlLaw;
template <>
ControlLaw<short> SVDefinition<short>::_defaultControlLaw;
template <>
ControlLaw<unsigned short> SVDefinition<unsigned short>::_defaultControlLaw;
template <>
ControlLaw<int> SVDefinition<int>::_defaultControlLaw;
template <>
ControlLaw<unsigned int> SVDefinition<unsigned int>::_defaultControlLaw;
template <>
ControlLaw<float> SVDefinition<float>::_defaultControlLaw;
template <>
ControlLaw<double> SVDefinition<double>::_defaultControlLaw;
template <>
ControlLaw<long long> SVDefinition<long long>::_defaultControlLaw;
template <>
ControlLaw<unsigned long long> SVDefinition<unsigned long long>::_defaultControlLaw;
template <>
ControlLaw<KivString> SVDefinition<KivString>::_defaultControlLaw;
template <>
ControlLaw<KivBlock> SVDefinition<KivBlock>::_defaultControlLaw;
template <>
ControlLaw<KivBigBlock> SVDefinition<KivBigBlock>::_defaultControlLaw;
template <>
ControlLaw<KivUnits> SVDefinition<KivUnits>::_defaultControlLaw;
template <>
ControlLaw<KivPercent> SVDefinition<KivPercent>::_defaultControlLaw;
template <>
ControlLaw<KivError> SVDefinition<KivError>::_defaultControlLaw;

}  // namespace OV4
