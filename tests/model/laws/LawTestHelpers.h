// Builders shared by the control-law suites.
#pragma once

#include "model/laws/ControlLaw.h"
#include "model/laws/LogControlLaw.h"

namespace lawtest {

template <class T>
OV4::OutValue<T> outValue(T value, const char* label) {
    OV4::OutValue<T> out;
    out.used = true;
    out.label = label;
    out.value = value;
    return out;
}

template <class T>
OV4::ControlLaw<T> law(T min, T max, OV4::OutValue<T> lower = {}, OV4::OutValue<T> upper = {},
                       OV4::UnitsFormatter const& unit = OV4::UnitsFormatter()) {
    return OV4::ControlLaw<T>(unit, min, max, lower, upper);
}

/// A format whose flag "D" hands over to the law's own format.
inline OV4::ControlLawStringFormat lawFormat() {
    return OV4::ControlLawStringFormat(6, OV4::ControlLawStringFormat::FLAG_USE_LAW_FORMAT,
                                       OV4::UnitsFormatter::UNITS_AUTOMATIC);
}

inline OV4::ControlLawStringFormat format(const char* text) {
    OV4::ControlLawStringFormat f;
    f.fromString(text);
    return f;
}

}  // namespace lawtest
