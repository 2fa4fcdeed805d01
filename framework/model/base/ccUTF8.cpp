#include "framework/model/base/ccUTF8.h"

namespace fw {

size_t utf8SequenceLength(const std::string& text, size_t at) {
    const size_t n = text.size();
    if (at >= n) return 0;
    const uint8_t b = uint8_t(text[at]);
    if (b < 0x80) return 1;
    size_t extra;
    uint32_t cp, min;
    if ((b & 0xE0) == 0xC0) {
        extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (at + extra >= n) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const char c = text[at + k];
        if (!isUTF8Continuation(c)) return 0;
        cp = (cp << 6) | (uint8_t(c) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return extra + 1;
}

std::vector<uint32_t> ccUTF8ToCodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = uint8_t(text[i]);
        if (length > 1) {
            cp &= 0x7Fu >> length;
            for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

size_t utf8CutBefore(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    while (at > 0 && isUTF8Continuation(text[at])) --at;
    return at;
}

size_t utf8WholeLength(const std::string& text) {
    // The last byte that continues no sequence, among the last four, is the lead byte of the only
    // character the end can have cut.
    for (size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const char byte = text[text.size() - back];
        if (isUTF8Continuation(byte)) continue;
        const unsigned char c = static_cast<unsigned char>(byte);
        const size_t asked = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return asked > back ? text.size() - back : text.size();
    }
    return text.size();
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
