// DAParameter<T>: a device-abstraction parameter of value type T, one of the sixteen value types:
// width x height values with one minimum, maximum and default for the whole matrix.
//
// A set converts to T first (fromDouble / fromString rules of the value layer), then numerical
// values (the 64-bit integers included) are brought into min..max, min tested first; text and
// blocks are stored as given. Every set marks the element dirty (not for a sensor) and tells the
// listeners, also when nothing changed. Owned by its device abstraction; one thread at a time.
// Defined for the sixteen value types only (explicitly instantiated).
#pragma once

#include <vector>

#include "model/da/DAParameterBase.h"

namespace OV4 {

template <class T>
class DAParameter : public DAParameterBase {
public:
    /// The base's defaults; min, max and default zero or empty; one element holding the default.
    DAParameter();
    /// Every element holds `defaultValue`; a width or height of 0 is taken as 1.
    DAParameter(unsigned int id, KivString const& name, unsigned int flags, unsigned int portType, T min,
                T max, T defaultValue, unsigned int width, unsigned int height, KivString const& widthOption,
                KivString const& heightOption);

    // --- Base interface ---
    /// Same count: only the shape changes. Else values keep their linear positions, new ones take
    /// the default and clear dirty bits.
    void setSize(unsigned int width, unsigned int height) override;
    bool setValueFromDouble(double x, DAParameterIndex const& index) override;
    double getValueAsDouble(DAParameterIndex const& index) override;
    bool setValueFromString(KivString const& text, DAParameterIndex const& index) override;
    /// Numbers plainly, floating types with precision 6 and trailing zeros cut, blocks as bytes.
    KivString getValueAsString(DAParameterIndex const& index) override;
    KivValue getValueAsKivValue(DAParameterIndex const& index) override;
    bool setValueFromKivValue(KivValue const& value, DAParameterIndex const& index) override;
    KivDataType getKivDataType() override;
    /// The base part, then min, max, default and the values (ULong count first).
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;
    /// The element as a typed KivValue.
    void serializeValue(KivStream& out, DAParameterIndex const& index) const override;
    /// Reads a typed KivValue; another type code throws KivValueTypeException, element unchanged.
    void deserializeValue(KivStream& in, DAParameterIndex const& index) override;

    // --- Typed access ---
    /// Stores under the range rule; returns whether the stored value changed.
    virtual bool setValue(T const& value, DAParameterIndex const& index);
    virtual T getValue(DAParameterIndex const& index) const;

    T const& getMin() const { return _min; }
    T const& getMax() const { return _max; }
    T const& getDefault() const { return _defaultValue; }

private:
    unsigned int elementOrThrow(DAParameterIndex const& index) const;

    T _min;
    T _max;
    T _defaultValue;
    std::vector<T> _values;  ///< one per element, element (x, y) at width * y + x
};

}  // namespace OV4
