// ControlLawBase: the type-independent half of a control law and its untyped interface.
//
// A control law tells how one kind of state variable presents its raw value: as a value in units
// (units = m * value + c), as a normalised position 0..1 and as text with a unit and a scale. The base
// holds the unit formatter, enumeration texts, suggested scale marks, the linear mapping with the
// range in units, and the law's own text format. Laws are built and configured once (registry start-up
// or load time), then shared read-only by every state variable that uses them, with no lock.
#pragma once

#include <vector>

#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "model/laws/ControlLawStringFormat.h"
#include "model/laws/UnitsFormatter.h"

namespace OV4 {

class OutValueBase;  // a labelled end position; the typed OutValue<T> lives in ControlLaw<T>

class ControlLawBase {
public:
    virtual ~ControlLawBase();
    ControlLawBase(ControlLawBase const&) = delete;
    ControlLawBase& operator=(ControlLawBase const&) = delete;

    // --- Untyped interface ---
    /// The type code of the law's value type, whatever its range.
    virtual KivDataType getKivDataType() const = 0;
    /// The value of a text, as a value of the law's type.
    virtual KivValue getKivValueFromString(KivString const& text) const = 0;
    /// The units of a value; 0 for a value of another type than the law's.
    virtual double toUnits(KivValue const& v) const = 0;
    /// The value of a number of units, kept within the law's range, as a value of the law's type.
    virtual KivValue getKivValueFromUnits(double units) const = 0;
    virtual std::vector<KivValue> const& getSuggestedScaleMarks() const;
    virtual std::vector<KivString> const& getEnums() const;
    /// Sets m and c so that min maps to unitsAtMin and max to unitsAtMax. A law whose min and max have
    /// the same number keeps its mapping, since no slope fits it.
    virtual void setLinearMapping(double unitsAtMin, double unitsAtMax) = 0;
    /// Appends the value of a text to the suggested scale marks.
    virtual void addSuggestedScaleMarkFromString(KivString const& text) = 0;
    virtual OutValueBase const& getMinOutValue() const = 0;
    virtual OutValueBase const& getMaxOutValue() const = 0;
    virtual KivValue getMinAsKivValue() const = 0;
    virtual KivValue getMaxAsKivValue() const = 0;
    virtual UnitsFormatter const& getUnitsFormatter() const;

    // --- Enumeration texts: text i stands for the value whose units are i ---
    void addEnum(KivString const& text);
    /// Replaces the texts; an empty list still counts as set.
    void setEnums(std::vector<KivString> const& texts);
    bool areEnumsSet() const { return _enumsSet; }

    // --- Scale marks ---
    /// Appends the marks in their order, unchecked.
    void addSuggestedScaleMarks(std::vector<KivValue> const& marks);

    // --- Mapping ---
    /// Sets the mapping as given (a slope of 0 is accepted) and recomputes the range in units.
    void setLinearMappingMC(double m, double c);
    double getM() const { return _m; }
    double getC() const { return _c; }
    /// The units of min and of max under the current mapping.
    double getMinUnits() const { return _minUnits; }
    double getMaxUnits() const { return _maxUnits; }

    // --- Own format and out values ---
    /// The law's own format, used where a caller's format has the flag "D"; writable while configuring.
    ControlLawStringFormat& getFormat() { return _format; }
    ControlLawStringFormat const& getFormat() const { return _format; }
    /// Whether the law has a lower (upper) out value.
    bool hasMinOut() const;
    bool hasMaxOut() const;

    /// A position clamped into 0..1; NaN passes unchanged.
    static double rangeCheckNormalized(double x);

protected:
    explicit ControlLawBase(UnitsFormatter const& formatter);

    UnitsFormatter _unitsFormatter;
    std::vector<KivValue> _suggestedScaleMarks;
    bool _enumsSet = false;
    std::vector<KivString> _enums;
    double _m = 1.0;
    double _c = 0.0;
    double _minUnits = 0.0;  ///< units of min; set by the typed law
    double _maxUnits = 0.0;  ///< units of max; set by the typed law
    ControlLawStringFormat _format;
};

}  // namespace OV4
