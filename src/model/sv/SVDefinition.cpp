/*
 * Defines one fallback control law for each supported value type, all built by the same helper.
 * Each is an explicit specialization of a static member, declared in the header so that other code
 * refers to this single object. A further value type needs both a declaration there and a
 * definition here.
 */
#include "SVDefinition.h"

#include "model/laws/TypeRange.h"

namespace OV4 {

namespace {
// No unit, the type's full range, no out values; built from temporaries only, so no other static
// needs to exist first.
template <class T>
ControlLaw<T> defaultLaw() {
    // C++ sets no order between the statics of different source files, so reading one here could
    // meet an object not yet built.
    return ControlLaw<T>(UnitsFormatter(), TypeRange<T>::min(), TypeRange<T>::max(), OutValue<T>(),
                         OutValue<T>());
}
}  // namespace

// The initializer is what makes this a definition; without it, the line would only declare the
// member again.
template <>
ControlLaw<signed char> SVDefinition<signed char>::_defaultControlLaw = defaultLaw<signed char>();
template <>
ControlLaw<unsigned char> SVDefinition<unsigned char>::_defaultControlLaw = defaultLaw<unsigned char>();
template <>
ControlLaw<short> SVDefinition<short>::_defaultControlLaw = defaultLaw<short>();
template <>
ControlLaw<unsigned short> SVDefinition<unsigned short>::_defaultControlLaw = defaultLaw<unsigned short>();
template <>
ControlLaw<int> SVDefinition<int>::_defaultControlLaw = defaultLaw<int>();
template <>
ControlLaw<unsigned int> SVDefinition<unsigned int>::_defaultControlLaw = defaultLaw<unsigned int>();
template <>
ControlLaw<float> SVDefinition<float>::_defaultControlLaw = defaultLaw<float>();
template <>
ControlLaw<double> SVDefinition<double>::_defaultControlLaw = defaultLaw<double>();
template <>
ControlLaw<long long> SVDefinition<long long>::_defaultControlLaw = defaultLaw<long long>();
template <>
ControlLaw<unsigned long long> SVDefinition<unsigned long long>::_defaultControlLaw =
    defaultLaw<unsigned long long>();
// Text and block types go through the same helper as numbers, so TypeRange must offer min() and
// max() for them too.
template <>
ControlLaw<KivString> SVDefinition<KivString>::_defaultControlLaw = defaultLaw<KivString>();
template <>
ControlLaw<KivBlock> SVDefinition<KivBlock>::_defaultControlLaw = defaultLaw<KivBlock>();
template <>
ControlLaw<KivBigBlock> SVDefinition<KivBigBlock>::_defaultControlLaw = defaultLaw<KivBigBlock>();
template <>
ControlLaw<KivUnits> SVDefinition<KivUnits>::_defaultControlLaw = defaultLaw<KivUnits>();
template <>
ControlLaw<KivPercent> SVDefinition<KivPercent>::_defaultControlLaw = defaultLaw<KivPercent>();
template <>
ControlLaw<KivError> SVDefinition<KivError>::_defaultControlLaw = defaultLaw<KivError>();

}  // namespace OV4
