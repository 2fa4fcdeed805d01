// UnitLaw: one of the project's own built-in control laws (ControlLawFactory) applied over a state
// variable's range, as the fake unit converts values: units are the master value, and percent, raw
// and text are derived from them the way the law maps and formats them.
//
// The registry is started on first use if nobody has started it. A UnitLaw holds only the law's
// name and the range and looks the law up at each call, so a copy stays valid whatever the process
// does with the registry later. Laws of the numerical types only; any thread (the registry is
// read-only once started, and its start is serialised here).
#pragma once

#include <string>
#include <vector>

namespace fakeunit {

class UnitLaw {
public:
    /// Throws std::runtime_error when `name` is no registered law of a numerical type, or when
    /// min is not below max.
    UnitLaw(std::string name, double min, double max);

    std::string const& name() const { return _name; }
    double min() const { return _min; }
    double max() const { return _max; }

    /// The units moved into the range and onto a value the law's type can hold.
    double clamp(double units) const;
    /// The position of the units within the range, 0 to 100, as the law maps it (log for frequency).
    double percentOf(double units) const;
    /// The units at a position 0 to 100 of the range.
    double unitsAt(double percent) const;
    /// The law's own text for the units (its enumeration text, or number, scale and unit).
    std::string text(double units) const;
    /// The raw value as text ("1" for On, "632.455" for a frequency).
    std::string raw(double units) const;
    /// The units a text stands for (an enumeration text, or a number with an optional scaled unit).
    double unitsOfText(std::string const& text) const;
    /// The units of a raw value text.
    double unitsOfRaw(std::string const& raw) const;
    /// The law's enumeration texts (empty for a law without).
    std::vector<std::string> enums() const;

    /// Whether the registry knows a law by that name.
    static bool exists(std::string const& name);

private:
    std::string _name;
    double _min;
    double _max;
};

}  // namespace fakeunit
