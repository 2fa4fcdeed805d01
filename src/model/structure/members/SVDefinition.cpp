/*
 * Builds state variables of one value type from a definition that holds their range, default value
 * and control law. Construction and reading both end by choosing the law for the class id, and the
 * getters fall back to a per-type default law when none fits. Creating an SV passes it this
 * definition and then sets the default value through the SV's own check. Many of the remaining
 * methods only join the ISVDefinition interface to the implementations in the definition's base
 * classes. The explicit lists at the end fix the supported value types.
 */
#include "model/structure/members/SVDefinition.h"

#include "core/addresses/InternalAddress.h"
#include "core/streams/KivStream.h"
#include "core/values/KivValueEntry.h"
#include "model/laws/BadSVTypeException.h"
#include "model/laws/ControlLawFactory.h"
#include "model/laws/TypeRange.h"
#include "model/sv/SV.h"

namespace OV4 {

namespace {

// No unit, the type's full range, no out values; built from temporaries only, so no other static
// needs to exist first.
template <class T>
ControlLaw<T> defaultLaw() {
    // The range check of this law covers every value between the type's own limits, so a
    // definition without a matching law is not narrowed by it.
    return ControlLaw<T>(UnitsFormatter(), TypeRange<T>::min(), TypeRange<T>::max(), OutValue<T>(),
                         OutValue<T>());
}

// The range lives in the value of an attribute of no id and no name of its own.
template <class T>
Attribute<T> limit(T value) {
    return Attribute<T>(0, KivString(), T(), T(), std::move(value), nullptr);
}

}  // namespace

// The explicit initializer makes arithmetic defaults start at zero and not at an indeterminate
// value. No law is chosen yet, because the class id arrives with the body.
template <class T>
SVDefinition<T>::SVDefinition() : _default() {}

template <class T>
SVDefinition<T>::SVDefinition(unsigned short id, unsigned short classId, KivString const& name,
                              KivString const& alias, unsigned int flags, unsigned short defaultInstanceFlags,
                              T min, T max, T defaultValue)
    : SVDefinitionBase(id, classId, name, alias, flags, defaultInstanceFlags),
      _minAttribute(limit(std::move(min))),
      _maxAttribute(limit(std::move(max))),
      _default(std::move(defaultValue)) {
    // Has to wait for the constructor body: it looks up the class id that the base constructor
    // stored. The virtual getKivDataType it calls resolves to this class even while the object is
    // being constructed.
    chooseControlLaw();
}

template <class T>
SVDefinition<T>::~SVDefinition() = default;

// --- Typed part ---

template <class T>
template <class... Args>
std::unique_ptr<SVBase> SVDefinition<T>::makeSV(unsigned short id, Args const&... names) {
    // The SV is given this definition itself, not a copy, so its range, law and default are
    // answered from here.
    auto sv = std::make_unique<SV<T>>(id, *this);
    // Both createSV overloads share this function. Called with an id only, the pack is empty and
    // the initBase call is dropped at compile time; with a name and an alias, both are forwarded.
    if constexpr (sizeof...(names) > 0) sv->initBase(names...);
    // The default goes through the range check of the SV's law; without an owner this throws and
    // the new SV goes with the failure.
    sv->setValue(getDefault(), Admin, false);
    return sv;
}

template <class T>
std::unique_ptr<SVBase> SVDefinition<T>::createSV(unsigned short id, KivString const& name,
                                                  KivString const& alias) {
    return makeSV(id, name, alias);
}

template <class T>
std::unique_ptr<SVBase> SVDefinition<T>::createSV(unsigned short id) {
    return makeSV(id);
}

template <class T>
KivDataType SVDefinition<T>::getKivDataType() const {
    return KivTypeTraits<T>::code;
}

// The untyped view of the same choice getControlLaw makes, so the default law is included and
// there is a law to return in every case.
template <class T>
ControlLawBase const& SVDefinition<T>::getControlLawBase() const {
    return getControlLaw();
}

// Min and max are written by the attributes' own serialize, while the default is a bare encoded
// value. deserialize depends on this order and on the same split.
template <class T>
void SVDefinition<T>::serialize(KivStream& out) const {
    serializeFields(out);
    _minAttribute.serialize(out);
    _maxAttribute.serialize(out);
    writeEncoded(out, _default);
}

template <class T>
void SVDefinition<T>::deserialize(KivStream& in) {
    deserializeFields(in);
    _minAttribute.deserialize(in);
    _maxAttribute.deserialize(in);
    _default = readEncoded<T>(in);
    // Comes after deserializeFields because the class id may have changed with the body; a law
    // chosen for the earlier id must not stay in use.
    chooseControlLaw();
}

template <class T>
void SVDefinition<T>::chooseControlLaw() {
    // Cleared first, so each early exit leaves no law and getControlLaw falls back to the default.
    // Without this, reading a new body with an unknown class id would keep the previous law.
    _controlLaw = nullptr;
    ControlLawBase* law = nullptr;
    // Only BadSVTypeException is taken to mean that the class id has no law; other exceptions pass
    // on to the constructor's or reader's caller.
    try {
        law = ControlLawFactory::getControlLaw(getClassId());
    } catch (BadSVTypeException const&) {
        return;
    }
    // A class id may name a law of another value type; handing that out as a law of T would read
    // its values as the wrong type, so the type's default law serves instead.
    if (law && law->getKivDataType() == getKivDataType() && dynamic_cast<ControlLaw<T> const*>(law))
        _controlLaw = law;
}

// --- ISVDefinition<T> ---

template <class T>
ControlLaw<T> const& SVDefinition<T>::getControlLaw() const {
    // The unchecked cast relies on chooseControlLaw, which stores a law only after a dynamic_cast
    // to ControlLaw<T> has succeeded. Code that sets _controlLaw another way must keep that rule.
    return _controlLaw ? static_cast<ControlLaw<T> const&>(*_controlLaw) : _defaultControlLaw;
}

template <class T>
std::vector<KivString> const& SVDefinition<T>::getEnums() const {
    return areEnumsSet() ? ownEnums() : getControlLaw().getEnums();
}

// This and the similar forwarders below give one answer to callers coming through ISVDefinition<T>
// and through the definition tree. The class qualifier is essential: an unqualified call would
// find this override again and recurse without end.
template <class T>
KivValue SVDefinition<T>::getProperty(KivString const& name, KivValue const& defaultValue) const {
    return StructureMember::getProperty(name, defaultValue);
}

template <class T>
void SVDefinition<T>::getProperties(std::map<KivString, KivValue>& properties) const {
    StructureMember::getProperties(properties);
}

// The number is the one the tree numbering assigned, so it can change when the definition tree is
// initialized again.
template <class T>
unsigned int SVDefinition<T>::getUniqueId() const {
    return DefinitionBase::getUniqueId();
}

template <class T>
bool SVDefinition<T>::isMemberOfGroup(unsigned int groupId) const {
    return StructureMember::isMemberOfGroup(groupId);
}

template <class T>
unsigned short SVDefinition<T>::getId() const {
    return SVDefinitionBase::getId();
}

template <class T>
unsigned short SVDefinition<T>::getClassId() const {
    return SVDefinitionBase::getClassId();
}

template <class T>
KivString SVDefinition<T>::getName() const {
    return SVDefinitionBase::getName();
}

template <class T>
KivString SVDefinition<T>::getName(unsigned short id) const {
    return SVDefinitionBase::getName(id);
}

template <class T>
KivString SVDefinition<T>::getAlias() const {
    return SVDefinitionBase::getAlias();
}

// The limit is kept as the value of an attribute, not in a field of type T; getMax works the same
// way.
template <class T>
T SVDefinition<T>::getMin() const {
    return _minAttribute.getValue();
}

template <class T>
T SVDefinition<T>::getMax() const {
    return _maxAttribute.getValue();
}

template <class T>
T SVDefinition<T>::getDefault() const {
    return _default;
}

template <class T>
unsigned int SVDefinition<T>::getFlags() const {
    return SVDefinitionBase::getFlags();
}

template <class T>
unsigned short SVDefinition<T>::getDefaultInstanceFlags() const {
    return SVDefinitionBase::getDefaultInstanceFlags();
}

// Null until the tree is bound to its object by initializeDefinitions.
template <class T>
KivObject* SVDefinition<T>::getOwner() const {
    return SVDefinitionBase::getOwner();
}

// --- Default laws ---

template <>
ControlLaw<signed char> SVDefinition<signed char>::_defaultControlLaw = defaultLaw<signed char>();
// Each default law is an explicit specialization, declared in the header so that other sources
// refer to this one object and do not instantiate their own. Supporting another value type takes
// three matching entries: the header declaration, a definition here and an instantiation below.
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

// These instantiations emit the member bodies for the listed types. They follow the default laws
// because a specialization has to be declared before a use that would instantiate it; the header's
// declarations meet that rule as well.
template class SVDefinition<signed char>;
template class SVDefinition<unsigned char>;
template class SVDefinition<short>;
template class SVDefinition<unsigned short>;
template class SVDefinition<int>;
template class SVDefinition<unsigned int>;
template class SVDefinition<float>;
template class SVDefinition<double>;
template class SVDefinition<KivBlock>;
template class SVDefinition<KivString>;
template class SVDefinition<long long>;
template class SVDefinition<unsigned long long>;
template class SVDefinition<KivBigBlock>;
template class SVDefinition<KivUnits>;
template class SVDefinition<KivPercent>;
template class SVDefinition<KivError>;

}  // namespace OV4
