#include "framework/model/base/ccUTF8.h"

namespace fw {

std::vector<uint32_t> ccUTF8ToCodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = uint8_t(text[i]);
        int extra;
        uint32_t cp;
        uint32_t min;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + size_t(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const uint8_t c = uint8_t(text[i + size_t(k)]);
            if (!isUTF8Continuation(char(c))) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

size_t utf8CutBefore(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    while (at > 0 && isUTF8Continuation(text[at])) --at;
    return at;
}

std::string utf8Printable(const std::string& text) {
    std::string printable;
    // The decoder turns every byte that is not part of a character into U+FFFD.
    for (const uint32_t c : ccUTF8ToCodePoints(text)) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD) continue;
        if (c < 0x80) {
            printable += char(c);
        } else if (c < 0x800) {
            printable += char(0xC0 | (c >> 6));
            printable += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            printable += char(0xE0 | (c >> 12));
            printable += char(0x80 | ((c >> 6) & 0x3F));
            printable += char(0x80 | (c & 0x3F));
        } else {
            printable += char(0xF0 | (c >> 18));
            printable += char(0x80 | ((c >> 12) & 0x3F));
            printable += char(0x80 | ((c >> 6) & 0x3F));
            printable += char(0x80 | (c & 0x3F));
        }
    }
    return printable;
}

}  // namespace fw
