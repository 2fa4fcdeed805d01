/*
 * Translates the flags and scale that a control law adds to StringFormat to and from letters; each
 * override lets the base class handle its own letters first.
 */
#include "model/laws/ControlLawStringFormat.h"

namespace OV4 {

namespace {
// The index of a letter is its UnitsType value, so the order must follow that enum: 'K' is at 1,
// UNITS_KILO.
const char kSelectorLetters[] = {'M', 'K', 'N', 'm', 'u', 'A'};
const int kSelectorCount = sizeof kSelectorLetters;
}  // namespace

ControlLawStringFormat::ControlLawStringFormat() : StringFormat(6, FLAG_STRIP_ZEROS | FLAG_APPEND_UNITS) {}

ControlLawStringFormat::ControlLawStringFormat(int precision, unsigned int flags,
                                               UnitsFormatter::UnitsType scale)
    : StringFormat(precision, flags), _scale(scale) {}

void ControlLawStringFormat::parseFlag(char c, KivStringIStream& in) {
    StringFormat::parseFlag(c, in);
    if (c == 'D') {
        // Parsing sets flags and never clears one, so those already set stay.
        _flags |= FLAG_USE_LAW_FORMAT;
    } else if (c == 'U') {
        _flags |= FLAG_APPEND_UNITS;
    } else if (c == '[') {
        char letter = 0;
        while (in >> letter) {
            if (letter == ']') break;
            for (int i = 0; i < kSelectorCount; ++i)
                if (kSelectorLetters[i] == letter) _scale = static_cast<UnitsFormatter::UnitsType>(i);
        }
    }
}

void ControlLawStringFormat::writeFlags(KivStringOStream& out) const {
    StringFormat::writeFlags(out);
    if (_flags & FLAG_APPEND_UNITS) out << 'U';
    if (_flags & FLAG_USE_LAW_FORMAT) out << 'D';
    // UNITS_NONE is 6, just past the last letter, so it writes no selector.
    if (_scale >= 0 && _scale < kSelectorCount) out << '[' << kSelectorLetters[_scale] << ']';
}

}  // namespace OV4
