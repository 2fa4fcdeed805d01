// ControlLawStringFormat: the number format of a control law's text (StringFormat) plus two flags and
// a scale selector, with the text form ".6fZU[A]".
//
// "D" (0x10000) makes a law use its own format in place of the one passed in; "U" (0x20000) appends
// the unit's display text; the selector "[M]" "[K]" "[N]" "[m]" "[u]" "[A]" fixes the scale at which a
// value is shown. Every law holds one as its own format; callers pass theirs. A plain value class.
#pragma once

#include "core/values/StringFormat.h"
#include "model/laws/UnitsFormatter.h"

namespace OV4 {

class ControlLawStringFormat : public StringFormat {
public:
    /// Letter "D": the law's own format replaces the one passed in.
    static constexpr unsigned int FLAG_USE_LAW_FORMAT = 0x10000;
    /// Letter "U": the unit's display text follows the number.
    static constexpr unsigned int FLAG_APPEND_UNITS = 0x20000;

    /// The format every law starts with: ".6fZU[A]" (precision 6, flags 0x20001, automatic scale).
    ControlLawStringFormat();
    ControlLawStringFormat(int precision, unsigned int flags, UnitsFormatter::UnitsType scale);

    // --- Text form (parseString and constructString are StringFormat's) ---
    /// "Z", "D", "U" and a "[...]" selector; the last scale letter in a selector wins, an unterminated
    /// selector keeps what it read, other letters are ignored.
    void parseFlag(char c, KivStringIStream& in) override;
    /// "Z", "U", "D", then the selector of the scale (nothing for UNITS_NONE).
    void writeFlags(KivStringOStream& out) const override;

    // --- Fields ---
    void setPrecision(int precision) { _precision = precision; }
    void setFlags(unsigned int flags) { _flags = flags; }
    UnitsFormatter::UnitsType getScale() const { return _scale; }
    void setScale(UnitsFormatter::UnitsType scale) { _scale = scale; }

private:
    UnitsFormatter::UnitsType _scale = UnitsFormatter::UNITS_AUTOMATIC;
};

}  // namespace OV4
