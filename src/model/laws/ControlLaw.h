// ControlLaw<T>: the control law of one value type T, one of the sixteen types of the data model.
//
// Holds the law's range, its two out values and an optional validator, and implements the mappings:
// raw value <-> units (clamped to the range on the way back), <-> normalised position within a
// caller's range, range checks onto the range or an out value, steps in whole units, and text both
// ways with scale, unit text, enumeration texts and out-value labels. The 64-bit integers, text and
// byte strings are not numerical: they are neither range-checked nor positioned and take their plain
// text. In the operations with a min and max, those are the calling state variable's own range,
// and useMinOut / useMaxOut its choice of whether the out values apply.
// Defined for the sixteen value types only (explicitly instantiated). Shared read-only; no lock.
#pragma once

#include <memory>

#include "model/laws/ControlLawBase.h"
#include "model/laws/ControlLawValidator.h"
#include "model/laws/OutValue.h"

namespace OV4 {

template <class T>
class ControlLaw : public ControlLawBase {
public:
    /// A law with m 1, c 0, the format ".6fZU[A]" and no enums, marks or validator. Any range is
    /// accepted, min above or equal to max included.
    ControlLaw(UnitsFormatter const& formatter, T min, T max, OutValue<T> minOutValue,
               OutValue<T> maxOutValue);
    ~ControlLaw() override;

    // --- Untyped interface ---
    KivDataType getKivDataType() const override;
    KivValue getKivValueFromString(KivString const& text) const override;
    double toUnits(KivValue const& v) const override;
    KivValue getKivValueFromUnits(double units) const override;
    void setLinearMapping(double unitsAtMin, double unitsAtMax) override;
    void addSuggestedScaleMarkFromString(KivString const& text) override;
    OutValue<T> const& getMinOutValue() const override;
    OutValue<T> const& getMaxOutValue() const override;
    KivValue getMinAsKivValue() const override;
    KivValue getMaxAsKivValue() const override;

    // --- Range check and validation ---
    /// Moves `value` into min..max (bounds inclusive): at or below min onto the lower out value when
    /// useMinOut and the law has one, else onto min; at or above max likewise (the upper test wins).
    /// True when the value changed. NaN stays; a non-numerical type is left alone (false).
    virtual bool rangeCheckValue(T const& min, T const& max, bool useMinOut, bool useMaxOut, T& value) const;
    /// Runs the validator, if any; false without one.
    virtual bool validateValue(T const& min, T const& max, bool useMinOut, bool useMaxOut, T& value) const;
    /// Moves `value` by `steps` units, kept within the law's own range; min, max and the flags are unused.
    virtual void step(int steps, T const& min, T const& max, bool useMinOut, bool useMaxOut, T& value) const;

    // --- Text ---
    /// The text of a value of the law's type (as the typed toString), else the value's own text.
    virtual KivString toString(KivValue const& v, T const& min, T const& max, bool useMinOut, bool useMaxOut,
                               ControlLawStringFormat const& format) const;
    /// An enumeration text, else an out value's label, else the number in units at a scale, followed
    /// by the unit text when the format has "U". A format with "D" gives way to the law's own.
    virtual KivString toString(T const& v, T const& min, T const& max, bool useMinOut, bool useMaxOut,
                               ControlLawStringFormat const& format) const;

    // --- Units and positions ---
    virtual double toUnits(T const& v) const;
    /// The position of v within min..max (each clamped into the law's range first); 0 and 1 for the
    /// law's out values; not clamped to 0..1; 0 for an empty range and for non-numerical types.
    virtual double toNormalized(T const& v, T const& min, T const& max) const;
    /// Reads a number, then an optional unit token that may carry a scale; at the normal scale a text
    /// holding an out value's label gives that out value. Never fails: no number reads as 0.
    virtual T fromString(KivString const& text) const;
    /// The value of x units: min below the range in units, max above it.
    virtual T fromUnits(double units) const;
    /// The value at a position (clamped into 0..1) within min..max; the out values at 0 and 1.
    /// `current` comes back for a non-numerical type.
    virtual T fromNormalized(double position, T const& min, T const& max, T const& current) const;

    // --- Configuration ---
    void addSuggestedScaleMark(T const& v);
    /// Attaches a validator, which the law then owns.
    void setValidator(std::unique_ptr<ControlLawValidator<T>> validator);

    T const& getMin() const { return _min; }
    T const& getMax() const { return _max; }

protected:
    /// `v` moved into the law's own range (no out values): a caller's min or max wider than the law's
    /// counts from the law's end on.
    T clampToLaw(T v) const;

private:
    T _min;
    T _max;
    OutValue<T> _minOutValue;
    OutValue<T> _maxOutValue;
    std::unique_ptr<ControlLawValidator<T>> _validator;
};

}  // namespace OV4
