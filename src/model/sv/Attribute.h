// Attribute<T>: the attribute of value type T, one of the sixteen value types of the data model.
//
// Holds min, max and the current value in its own type, an optional link to its definition (not
// owned) and its instance properties. Every setter ends in setValue, which clamps numerical types
// to min..max; the 64-bit integers, text and byte strings are stored as given. Min and max change
// only when a body is read. Defined for the sixteen value types only (explicitly instantiated).
#pragma once

#include "model/sv/AttributeBase.h"

namespace OV4 {

template <class T>
class Attribute : public AttributeBase {
public:
    /// Id 0, no name, no definition; min, max and value zero or empty, waiting for a body to be read.
    Attribute();
    /// Stores everything as given: a value outside min..max stays until the next set.
    Attribute(unsigned short id, KivString const& name, T min, T max, T value,
              IAttributeDefinition const* definition);

    // --- Type and value ---
    IAttributeDefinition const* getDefinition() const override;
    KivDataType getKivDataType() const override;
    double getValueAsDouble() const override;
    KivString getValueAsString() const override;
    KivValue getValueAsKivValue() const override;
    double getMinAsUnits() const override;
    double getMaxAsUnits() const override;
    KivString getMinAsString() const override;
    KivString getMaxAsString() const override;
    KivValue getMinAsKivValue() const override;
    KivValue getMaxAsKivValue() const override;

    // --- Stream forms ---
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;
    void serializeValue(KivStream& out) const override;
    /// A KivValueTypeException on the way becomes BadAttributeTypeException with the id.
    void deserializeValue(KivStream& in) override;

    // --- Properties ---
    KivValue getProperty(KivString const& name, KivValue const& defaultValue) const override;
    void getProperties(std::map<KivString, KivValue>& properties) const override;
    void setInstanceProperty(KivString const& name, KivValue const& value) override;

    // --- Setters ---
    void setValueFromKivValue(KivValue const& value) override;
    void setValueFromDouble(double x) override;
    void setValueFromString(KivString const& text) override;
    /// Below min gives min, else above max gives max (with min > max every value lands on one of
    /// them); NaN is stored. Non-numerical types are stored unchanged.
    virtual void setValue(T const& value);

    T const& getValue() const { return _value; }

private:
    T _min;
    T _max;
    T _value;
    IAttributeDefinition const* _definition;
    std::map<KivString, KivValue> _instanceProperties;
};

}  // namespace OV4
