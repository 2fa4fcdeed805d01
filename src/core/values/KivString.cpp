/*
 * Converts between UTF-8 bytes and wide text, and adds ASCII case changes and a length-first
 * order. Encoding goes one code point at a time through the single-character toUTF8, which the
 * wide constructors and convertString reach through the counted overload. Decoding in fromUTF8 is
 * a small state machine over the bytes.
 */
#include "core/values/KivString.h"

#include <cstring>
#include <cwchar>

namespace OV4 {

// The text must end in a zero character, since wcslen measures it.
KivString::KivString(wchar_t const* text) { toUTF8(text, std::wcslen(text), *this); }

KivString::KivString(std::wstring const& text) { toUTF8(text.data(), text.size(), *this); }

bool quickStringCompare::operator()(KivString const& a, KivString const& b) const {
    // "b" comes before "aa" because it is shorter; this is not alphabetical order.
    if (a.size() != b.size()) return a.size() < b.size();
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

void KivString::toLower() {
    for (char& c : *this)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void KivString::toUpper() {
    for (char& c : *this)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The ranges pick 1 to 4 bytes, with 6 bits in each byte after the first: 0xE9 gives C3 A9, and
// 0x20AC gives E2 82 AC.
int toUTF8(unsigned int c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += '?';
        return 0;
    }
    return 1;
}

int toUTF8(wchar_t const* text, unsigned long count, std::string& out) {
    out.clear();
    int converted = 0;
    for (unsigned long i = 0; i < count; ++i) converted += toUTF8(static_cast<unsigned int>(text[i]), out);
    return converted;
}

int fromUTF8(char const* bytes, unsigned long count, std::wstring& out) {
    out.clear();
    // Counts the continuation bytes still due; bits collects the code point. E2 82 AC goes 0x2,
    // 0x82, 0x20AC and is appended when the count reaches 0.
    int expected = 0;
    unsigned int bits = 0;
    auto startSequence = [&](unsigned int lead, int more) {
        // A lead byte cuts an unfinished sequence without a "?" for it.
        bits = lead;
        expected = more;
    };
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            // The broken sequence gets its "?" and the ASCII character is kept: C3 41 gives "?A".
            if (expected > 0) out += L'?';
            out += static_cast<wchar_t>(b);
            expected = 0;
        } else if (b < 0xC0) {
            // A continuation byte without a lead gives one "?" each.
            if (expected == 0) {
                out += L'?';
                continue;
            }
            bits = (bits << 6) + (b & 0x3F);
            if (--expected == 0) out += static_cast<wchar_t>(bits);
        } else if (b < 0xE0) {
            startSequence(b & 0x1F, 1);
        } else if (b < 0xF0) {
            startSequence(b & 0x0F, 2);
        } else if (b < 0xF8) {
            startSequence(b & 0x07, 3);
        } else {
            out += L'?';
            expected = 0;
        }
    }
    // Text that ends inside a sequence gives one final "?".
    if (expected > 0) out += L'?';
    return static_cast<int>(out.size());
}

std::string convertString(std::wstring const& text) {
    std::string out;
    toUTF8(text.data(), text.size(), out);
    return out;
}

std::wstring convertWString(std::string const& text) {
    std::wstring out;
    fromUTF8(text.data(), text.size(), out);
    return out;
}

}  // namespace OV4
