// StringFormat: how a floating-point value is written as text (precision, fixed or exponent form,
// trailing-zero stripping), with its own short text form such as ".6fZ" or ".2e".
//
// The default format (precision 6, "Z") is the one used wherever a value is shown without a format
// of its own. Subclasses add flag letters through parseFlag and writeFlags. A plain value object;
// one thread at a time.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

class StringFormat {
public:
    /// Bit 0, letter "Z": strip trailing zeros of the fixed form.
    static constexpr unsigned int FLAG_STRIP_ZEROS = 1;
    /// Bit 1, letter "e" in place of "f": exponent form.
    static constexpr unsigned int FLAG_EXPONENT = 2;

    StringFormat() = default;
    StringFormat(int precision, unsigned int flags) : _precision(precision), _flags(flags) {}
    virtual ~StringFormat() = default;
    StringFormat(StringFormat const&) = default;
    StringFormat& operator=(StringFormat const&) = default;

    // --- Text form ---
    /// Reads a text form (".6fZ"); clears the flags first, keeps the precision unless one is given.
    /// Never fails: what was read before a failed read stays.
    virtual void parseString(KivStringIStream& in);
    /// Writes "." + precision + "e" or "f", then the flag letters (writeFlags).
    virtual void constructString(KivStringOStream& out) const;
    /// One flag letter after the form letter; the base knows only "Z" and ignores the rest.
    /// A subclass may read an argument of its flag from `in`.
    virtual void parseFlag(char c, KivStringIStream& in);
    /// The flag letters; the base writes "Z" when bit 0 is set.
    virtual void writeFlags(KivStringOStream& out) const;

    /// The text form, built by constructString.
    KivString toString() const;
    /// Parses `text` with parseString.
    void fromString(KivString const& text);

    // --- Fields ---
    /// Digits after the point (fixed form) or of the mantissa's fraction (exponent form).
    int getPrecision() const { return _precision; }
    unsigned int getFlags() const { return _flags; }

protected:
    int _precision = 6;
    unsigned int _flags = FLAG_STRIP_ZEROS;
};

}  // namespace OV4
