// PanelAttributes: how the panel loader reads numbers and texts from panel file attributes.
//
// Panel files are hand-written and may be wrong; every reader here has a defined result for any
// text (no overflow, no infinities), so a bad value falls back instead of failing. Stateless.
#pragma once

#include <string>

class TiXmlElement;  // the element whose attribute is read

class PanelAttributes {
public:
    /// The integer at the start of text: optional white space and sign, then digits; what follows
    /// is ignored ("12.5" is 12, "5~" is 5, "x" is 0). The layout marks "!" and "~" may stand
    /// before the number ("!100" is 100). Saturates at the int range.
    static int leadingInt(std::string const& text);
    /// A double as a float, clamped to the finite float range; infinities and NaN give 0.
    static float toFloat(double value);

    /// The attribute's text, or `fallback` when it is absent.
    static std::string text(TiXmlElement const* element, char const* name, char const* fallback = "");
    /// The attribute read as leadingInt, or `fallback` when it is absent.
    static int integer(TiXmlElement const* element, char const* name, int fallback);
    /// The attribute as a decimal number (leading part, as strtod reads it) made a finite float, or
    /// `fallback` when it is absent.
    static float number(TiXmlElement const* element, char const* name, float fallback);
    /// Whether the attribute is exactly "true".
    static bool isTrue(TiXmlElement const* element, char const* name);
};
