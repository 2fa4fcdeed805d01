#include "core/values/StringFormat.h"

namespace OV4 {

void StringFormat::parseString(KivStringIStream& in) {
    _flags = 0;
    char c = 0;
    if (!(in >> c)) return;
    if (c == '.') {
        // A failed extraction zeroes its target, so read into a scratch value.
        int precision = 0;
        if (!(in >> precision)) return;
        _precision = precision;
        if (!(in >> c)) return;
    }
    // "f", the fixed form, is the flag already cleared above.
    if (c == 'e') _flags |= FLAG_EXPONENT;
    while (in >> c) parseFlag(c, in);
}

void StringFormat::constructString(KivStringOStream& out) const {
    out << '.' << _precision << ((_flags & FLAG_EXPONENT) ? 'e' : 'f');
    writeFlags(out);
}

void StringFormat::parseFlag(char c, KivStringIStream&) {
    if (c == 'Z') _flags |= FLAG_STRIP_ZEROS;
}

void StringFormat::writeFlags(KivStringOStream& out) const {
    if (_flags & FLAG_STRIP_ZEROS) out << 'Z';
}

KivString StringFormat::toString() const {
    KivStringOStream out;
    constructString(out);
    return out.str();
}

void StringFormat::fromString(KivString const& text) {
    KivStringIStream in(text);
    parseString(in);
}

}  // namespace OV4
