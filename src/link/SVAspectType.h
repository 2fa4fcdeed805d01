// SV_ASPECT_TYPE: which representation of a state variable a line, a value or a callback is about.
//
// Aspects 0 to 3 are the value in its four forms, 4 all four in one line, 5 the list of choices, 6 and
// 7 whether the state variable is enabled and exists, 8 its step, 9 an attribute. Numbers outside
// 0 to 9 occur (the type has a fixed underlying int) and are treated as the text aspect where a
// record or a suffix is needed.
#pragma once

namespace Tarnhollow {

enum SV_ASPECT_TYPE : int {
    SV_ASPECT_STRING = 0,     ///< the value as the unit formats it, "\$"
    SV_ASPECT_UNITS = 1,      ///< value in units (Float64), "\f"
    SV_ASPECT_PERCENT = 2,    ///< percent of the range (Float64), "\%"
    SV_ASPECT_RAW = 3,        ///< raw value in the state variable's data type, "\r"
    SV_ASPECT_ALL = 4,        ///< aspects 0 to 3 in one line, "\*"
    SV_ASPECT_ENUMS = 5,      ///< list of choices, "\EN"
    SV_ASPECT_ENABLED = 6,    ///< UByte 0 or 1, "\Enabled"
    SV_ASPECT_EXISTS = 7,     ///< UByte 0 or 1, also "\Enabled"
    SV_ASPECT_STEP = 8,       ///< "\step"
    SV_ASPECT_ATTRIBUTE = 9,  ///< the path names an attribute, "\$"
    /// No representation: reported to the callbacks of an aspect when a set of it that counted as
    /// sent is dropped (connection lost, the output queue full), so no answer will come.
    SV_ASPECT_SET_DROPPED = 10,
};

/// The number of aspects that have a record (0 to 9).
constexpr int kAspectCount = 10;

}  // namespace Tarnhollow
