#include "core/PeerText.h"

#include <cstdio>

namespace {

/// The length of the well-formed UTF-8 character at `at` (2 to 4: no overlong form, no surrogate,
/// nothing past U+10FFFF); 0 when the bytes there are none.
size_t utf8Length(std::string const& text, size_t at) {
    auto byteAt = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    unsigned const lead = byteAt(at);
    size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xbf;  // the bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (byteAt(at + 1) < low || byteAt(at + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byteAt(at + k) < 0x80 || byteAt(at + k) > 0xbf) return 0;
    return length;
}

/// Whether the character `code` is one a terminal would act on without showing it: the C1
/// controls; the bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069),
/// which reorder what follows them so a name can show as another; the marks U+061C, U+200E and
/// U+200F, which are invisible and move the punctuation beside them; and the line and paragraph
/// separators U+2028 and U+2029, which some terminals and log viewers take as a new line.
bool isHiddenControl(unsigned code) {
    return (code >= 0x80 && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x061c || code == 0x200e || code == 0x200f ||
           code == 0x2028 || code == 0x2029;
}

/// The code point of the well-formed UTF-8 character of `length` bytes at `at`.
unsigned codePoint(std::string const& text, size_t at, size_t length) {
    static unsigned const leadMask[] = {0, 0, 0x1f, 0x0f, 0x07};
    unsigned code = static_cast<unsigned char>(text[at]) & leadMask[length];
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3f);
    return code;
}

}  // namespace

namespace PeerText {

std::string escaped(std::string const& text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char byte) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", byte);
        out += code;
    };
    size_t const n = text.size();
    for (size_t i = 0; i < n;) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f) {
                escape(byte);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        size_t const length = utf8Length(text, i);
        if (length == 0) {
            // A byte of no character: in 0x80-0x9f a terminal that is not in UTF-8 takes it for a
            // C1 control (0x9b opens a sequence as ESC [ does); the others it shows as a letter.
            if (byte <= 0x9f) {
                escape(byte);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        if (isHiddenControl(codePoint(text, i, length))) {
            for (size_t k = 0; k < length; ++k) escape(static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace PeerText
