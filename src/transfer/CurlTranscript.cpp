#include "transfer/CurlTranscript.h"

#include <strings.h>

#include <cstdio>

#include "core/Diagnostics.h"

namespace {

const char* const kRedactedSecret = "****";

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

bool startsWithNoCase(std::string const& line, char const* prefix, size_t length) {
    return line.size() >= length && strncasecmp(line.c_str(), prefix, length) == 0;
}

/// A header line with its secret value replaced, and the password of every URL in it; every other
/// line unchanged. The authentication scheme ("Basic", "Bearer") stays, since it tells what was
/// tried without giving anything away.
std::string redactLine(std::string const& given) {
    std::string const line = CurlTranscript::redacted(given);
    if (startsWithNoCase(line, "PASS ", 5)) return line.substr(0, 5) + kRedactedSecret;
    for (char const* name : {"Authorization:", "Proxy-Authorization:"}) {
        size_t length = std::char_traits<char>::length(name);
        if (!startsWithNoCase(line, name, length)) continue;
        size_t value = line.find_first_not_of(' ', length);
        if (value == std::string::npos) return line;
        size_t scheme = line.find(' ', value);
        std::string kept = scheme == std::string::npos ? line.substr(0, value) : line.substr(0, scheme + 1);
        return kept + kRedactedSecret;
    }
    return line;
}

}  // namespace

namespace CurlTranscript {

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
        // U+0080-U+009F, the C1 controls, as UTF-8: 0xc2 and 0x80-0x9f.
        if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            escape(byte);
            escape(static_cast<unsigned char>(text[i + 1]));
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

std::string redacted(std::string text) {
    // Each "scheme://user:password@" (the authority ends at the first "/", "?", "#" or blank).
    size_t at = 0;
    while ((at = text.find("://", at)) != std::string::npos) {
        size_t start = at + 3;
        size_t end = text.find_first_of("/?# \t\r\n", start);
        if (end == std::string::npos) end = text.size();
        size_t sign = text.rfind('@', end);
        if (sign != std::string::npos && sign >= start) {
            size_t colon = text.find(':', start);
            if (colon != std::string::npos && colon < sign) {
                text.replace(colon + 1, sign - colon - 1, kRedactedSecret);
                end = colon + 1 + std::char_traits<char>::length(kRedactedSecret) + 1;
            }
        }
        at = end;
    }
    return text;
}

void write(curl_infotype type, char const* data, size_t size) {
    std::string text = format(type, data, size);
    if (!text.empty()) diag::write(diag::Level::Error, text);
}

std::string format(curl_infotype type, char const* data, size_t size) {
    char const* prefix = nullptr;
    switch (type) {
        case CURLINFO_TEXT:
            prefix = "* ";
            break;
        case CURLINFO_HEADER_IN:
            prefix = "< ";
            break;
        case CURLINFO_HEADER_OUT:
            prefix = "> ";
            break;
        default:
            return {};
    }
    // A block may hold several lines (an HTTP request's headers arrive as one), each redacted alone.
    std::string out;
    std::string block(data, size);
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        size_t next = end == std::string::npos ? block.size() : end + 1;
        std::string line = block.substr(start, next - start);
        // Only the line's own end stays as it came; any other CR is the peer's and is escaped.
        std::string ending = "\n";
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                ending = "\r\n";
            }
        }
        out += prefix + escaped(redactLine(line)) + ending;
        start = next;
    }
    return out;
}

}  // namespace CurlTranscript
