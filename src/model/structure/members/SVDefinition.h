// SVDefinition<T>: the state-variable definition of value type T (member type 3). Adds to its base
// the range (a min and a max attribute), the default value and the typed law, and answers the SVs
// made from it through ISVDefinition<T>; the SVs keep a reference to it, so the definition tree must
// outlive them. Defined for the sixteen value types only (explicitly instantiated).
//
// Each type also has a default control law, built at load time with no unit, the full range of the
// type and no out values, and never changed; it serves every definition whose class id names no law
// of its type. The default laws copy no other static object, so they are ready whatever the order in
// which the library's statics are built.
#pragma once

#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "model/laws/ControlLaw.h"
#include "model/structure/members/SVDefinitionBase.h"
#include "model/sv/Attribute.h"
#include "model/sv/ISVDefinition.h"

namespace OV4 {

template <class T>
class SVDefinition : public SVDefinitionBase, public ISVDefinition<T> {
public:
    /// The law of definitions of type T that have no law of their own.
    static ControlLaw<T> _defaultControlLaw;

    /// Min, max and default zero or empty until a body is read.
    SVDefinition();
    /// Chooses the law of the class id as reading a body does.
    SVDefinition(unsigned short id, unsigned short classId, KivString const& name, KivString const& alias,
                 unsigned int flags, unsigned short defaultInstanceFlags, T min, T max, T defaultValue);
    ~SVDefinition() override;

    // --- Typed part ---
    std::unique_ptr<SVBase> createSV(unsigned short id, KivString const& name,
                                     KivString const& alias) override;
    std::unique_ptr<SVBase> createSV(unsigned short id) override;
    KivDataType getKivDataType() const override;
    ControlLawBase const& getControlLawBase() const override;
    /// The body after the member type and the value type code.
    void serialize(KivStream& out) const override;
    /// Reads the body as it is, unchecked, then chooses the law of the class id.
    void deserialize(KivStream& in) override;

    // --- ISVDefinition<T> ---
    ControlLaw<T> const& getControlLaw() const override;
    /// Its own texts when set (even none), else the law's.
    std::vector<KivString> const& getEnums() const override;
    KivValue getProperty(KivString const& name, KivValue const& defaultValue) const override;
    void getProperties(std::map<KivString, KivValue>& properties) const override;
    unsigned int getUniqueId() const override;
    bool isMemberOfGroup(unsigned int groupId) const override;
    unsigned short getId() const override;
    unsigned short getClassId() const override;
    KivString getName() const override;
    KivString getName(unsigned short id) const override;
    KivString getAlias() const override;
    T getMin() const override;
    T getMax() const override;
    T getDefault() const override;
    unsigned int getFlags() const override;
    unsigned short getDefaultInstanceFlags() const override;
    KivObject* getOwner() const override;

private:
    /// Keeps the law registered for the class id when it is of type T; else none.
    void chooseControlLaw();
    template <class... Args>
    std::unique_ptr<SVBase> makeSV(unsigned short id, Args const&... names);

    Attribute<T> _minAttribute;
    Attribute<T> _maxAttribute;
    T _default;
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
