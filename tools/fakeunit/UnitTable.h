// UnitTable: everything the fake unit serves: its state variables by path, its attributes by path
// (class name, instance name, software version and any other), and the credentials it accepts.
//
// A plain value, loaded from a fixture file (see `load`) or built by a test. Not locked itself.
#pragma once

#include <map>
#include <string>

#include "UnitVariable.h"

namespace fakeunit {

class UnitTable {
public:
    // --- Loading ---

    /// Reads an XML fixture; throws std::runtime_error naming the file and the fault.
    ///   <unit user="administrator" password="...">
    ///     <attribute path="\\Node\AT\Class_Name" value="kovOrbitlineRZ4"/>
    ///     <sv path="\\Preset\Input\SV\Gain" min="-80" max="10" format="%.1f dB" units="-3"/>
    ///     <sv path="\\Node\Wizard\SV\Name" type="string" text="Main"/>
    ///     <sv path="..." text="Pink" units="1" percent="50" raw="1" step="1"
    ///         enabled="false" exists="true"><choice>Off</choice><choice>Pink</choice></sv>
    ///     <sv path="\\Preset\Meters\SV\Level" min="-40" max="0" moving="true"/>
    ///   </unit>
    /// An sv with min and max follows a linear law: its units (default min) set the other aspects;
    /// with moving="true" it is a meter that moves a step at every read (UnitVariable::moving).
    static UnitTable load(std::string const& file);
    /// The same from XML text; `name` names the source in errors.
    static UnitTable parse(std::string const& xml, std::string const& name);

    // --- Contents ---

    std::string user = "administrator";
    std::string password = "quellbrightox";
    std::map<std::string, UnitVariable> variables;
    std::map<std::string, std::string> attributes;

    /// The variable at a suffix-free path, or null.
    UnitVariable* find(std::string const& path);
    void add(UnitVariable const& variable) { variables[variable.path] = variable; }
};

/// Whether `format` holds exactly one floating-point conversion (%f, %g or %e with flags, width and
/// precision) and no other conversion, so that it is safe to print one double with.
bool isNumberFormat(std::string const& format);

}  // namespace fakeunit
