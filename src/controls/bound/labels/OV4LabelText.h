// OV4LabelText: the texts that the bound labels of both font families show.
//
// The label's name from its initial text, the two-decimal number form and the info form by the
// info-label mode. Pure functions; any thread.
#pragma once

#include <string>

class OV4LabelText {
public:
    /// The part of `text` after its last "/" or backslash; the whole text when it has neither.
    static std::string nameFromText(std::string const& text);
    /// The value with two decimals ("%0.2f", C locale), however long.
    static std::string number(float value);
    /// Mode 2: "name: value"; 1: the value; 0: the empty text. Any other mode throws
    /// OV4::OV4Exception with `unknownModeText`.
    static std::string info(int mode, std::string const& name, std::string const& value,
                            char const* unknownModeText);
    /// "FIXED" while the reported value is at least the filter number, else "LIVE".
    static std::string filterMode(unsigned int filterNumber, float value);
};
