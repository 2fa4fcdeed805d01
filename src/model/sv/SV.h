// SV<T>: the state variable of value type T, one of the sixteen value types of the data model.
//
// Holds the current value in its own type and guards every access: a set names its requester, is
// tested against the owner's permissions, may be validated (and rewritten) by the owner, is brought
// into the SV's range by its control law, then stored and reported. A trial set (peekSetValue) runs
// the checks without storing. Limits, default and enum texts come from the shared definition until
// the SV gets an override of its own. Created by its definition, owned by its KivObject; used from
// one thread at a time. Defined for the sixteen value types only (explicitly instantiated).
#pragma once

#include <memory>

#include "model/laws/ControlLaw.h"
#include "model/sv/ISVDefinition.h"
#include "model/sv/SVBase.h"
#include "model/sv/SVOverride.h"

namespace OV4 {

template <class T>
class SV : public SVBase {
public:
    /// Id, the definition's default instance flags and its default value; calls neither the owner
    /// nor the law. The definition must outlive the SV.
    SV(unsigned short id, ISVDefinition<T> const& definition);
    ~SV() override;

    // --- Identity ---
    unsigned short getClassId() const override;
    ControlLawBase const& getControlLawBase() const override;
    KivObject* getOwner() const override;
    /// The instance name when one is held (even an empty one), else the definition's name for the id.
    KivString getName() const override;
    KivDataType getKivDataType() const override;
    ISVDefinition<T> const& getDefinition() const override;
    unsigned int getFlags() const override;

    // --- Conversions: units, normalised positions, typed values, steps ---
    void setValueFromUnits(double units, GlobalAddress const& requester, bool notify) override;
    void bumpValueFromUnits(double units, GlobalAddress const& requester, bool notify) override;
    double getValueAsUnits(GlobalAddress const& requester, bool notify) const override;
    void setValueFromNormalized(double position, GlobalAddress const& requester, bool notify) override;
    void bumpValueFromNormalized(double position, GlobalAddress const& requester, bool notify) override;
    double getValueAsNormalized(GlobalAddress const& requester, bool notify) const override;
    void setValueFromKivValue(KivValue const& value, GlobalAddress const& requester, bool notify) override;
    void bumpValueFromSteps(int steps, GlobalAddress const& requester, bool notify) override;
    void peekSetValueFromKivValue(KivValue& value, GlobalAddress const& requester) override;

    // --- Properties and stream forms ---
    KivValue getProperty(KivString const& name, KivValue const& defaultValue) const override;
    void getProperties(std::map<KivString, KivValue>& properties) const override;
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;
    void serializeValue(KivStream& out) const override;
    void deserializeValue(KivStream& in, GlobalAddress const& requester) override;

    // --- Values and attributes as KivValue ---
    KivValue getValueAsKivValue(GlobalAddress const& requester, bool notify) const override;
    using SVBase::getAttributeAsKivValue;
    using SVBase::setAttributeFromKivValue;
    KivValue getAttributeAsKivValue(unsigned short attributeId) const override;
    void setAttributeFromKivValue(unsigned short attributeId, KivValue const& value,
                                  GlobalAddress const& requester) override;

    // --- Text ---
    void setValueFromString(KivString const& text, GlobalAddress const& requester, bool notify) override;
    void bumpValueFromString(KivString const& text, GlobalAddress const& requester, bool notify) override;
    KivString getValueAsString(GlobalAddress const& requester, ControlLawStringFormat const& format,
                               bool notify) const override;

    // --- Out values and enum texts ---
    /// False when the law has no lower out value; else whether the value (read as Admin, with a read
    /// notice) is that out value.
    bool isMinOut() const override;
    bool isMaxOut() const override;
    std::vector<KivString> const& getEnums() const override;
    /// A list equal to the definition's makes no override; any other list goes into the override.
    void setEnums(std::vector<KivString> const& enums) override;

    // --- Value-free conversions ---
    double getNormalizedFromKivValue(KivValue const& value) const override;
    KivString getStringFromKivValue(KivValue const& value,
                                    ControlLawStringFormat const& format) const override;
    double getUnitsFromKivValue(KivValue const& value) const override;
    KivValue getKivValueFromNormalized(double position) const override;
    KivValue getKivValueFromUnits(double units) const override;
    KivValue getKivValueFromString(KivString const& text) const override;

    // --- Rest ---
    void pokeValue(GlobalAddress const& requester) override;
    unsigned int getMemoryUse() const override;

    // --- Value protocol ---
    virtual ControlLaw<T> const& getControlLaw() const;
    /// Set permission (0x20000) or SecurityException; a disabled SV under a validating owner ignores
    /// the set; with notify the owner validates (not for sensors); then range check, store and, with
    /// notify, the change notice. A validator leaving another type throws KivValueTypeException.
    virtual void setValue(T const& value, GlobalAddress const& requester, bool notify);
    /// Without read permission (0x10000) or while disabled under validation: `value` stays. Else the
    /// range check, then the owner's validation; `value` takes the result. Nothing is stored.
    virtual void peekSetValue(T& value, GlobalAddress const& requester);
    /// Read permission (0x10000) or SecurityException; with notify the owner's read notice.
    virtual T getValue(GlobalAddress const& requester, bool notify) const;
    virtual T getMin() const;
    virtual T getMax() const;
    virtual T getDefault() const;
    /// Into the override; a value now outside the range is clamped and reported as Admin's change.
    virtual void setMin(T const& min);
    virtual void setMax(T const& max);
    /// Into the override; the value stays.
    virtual void setDefault(T const& value);
    /// The law's lower out value when it has one, else the minimum.
    virtual T getMinOut() const;
    virtual T getMaxOut() const;

    /// The law's range check onto min..max and out values, then its validator; true on a change.
    bool rangeCheckValue(T& value) const;
    /// The override, made from the definition on first use; it stays until the SV goes.
    SVOverride<T>& getOverride();

private:
    // The value comes first so that a small T fills the base's tail padding.
    T _value;
    ISVDefinition<T> const& _definition;
    std::unique_ptr<SVOverride<T>> _override;
};

}  // namespace OV4
