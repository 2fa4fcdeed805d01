#include "framework/xml/XmlNesting.h"

namespace fw {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The parser takes every byte from 127 up as a letter.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool isDigit(unsigned char c, bool hex) {
    if (c >= '0' && c <= '9') return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

bool startsWith(std::string_view text, size_t at, std::string_view prefix, bool ignoreCase) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
        unsigned char a = static_cast<unsigned char>(text[at + k]);
        unsigned char b = static_cast<unsigned char>(prefix[k]);
        if (ignoreCase && a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// In UTF-8 mode the parser steps over a whole sequence at once, whatever its bytes are. When every
// byte a lead byte claims is a continuation byte, no ASCII delimiter can hide inside a step, and
// the parser sees every '<', '>', quote and '-' that a byte-wise scan sees. The longest claim is
// assumed for every lead byte.
bool sequencesComplete(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0xC0) continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || static_cast<unsigned char>(text[i + k]) < 0x80) return false;
        }
    }
    return true;
}

// The parser resolves "&#...;" by looking for the next ';' and skips everything up to it, '<' and
// quotes included, when the bytes before it happen to end in a digit run after an 'x' or '#'.
// Only the plain form reads the same both ways.
bool referencePlain(std::string_view text, size_t at) {
    if (at + 2 >= text.size() || text[at + 1] != '#') return true;
    size_t i = at + 2;
    const bool hex = text[i] == 'x';
    if (hex) ++i;
    const size_t first = i;
    while (i < text.size() && isDigit(static_cast<unsigned char>(text[i]), hex)) ++i;
    return i > first && i < text.size() && text[i] == ';';
}

size_t skipSpace(std::string_view text, size_t i) {
    while (i < text.size() && isSpace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// A declaration "<?xml ...>" ends at the first '>' except inside the quoted value of a "version",
// "encoding" or "standalone" attribute; other quotes are plain bytes there. Returns the index past
// its '>', or kNone.
size_t declarationEnd(std::string_view text, size_t start) {
    size_t i = start + 5;
    while (true) {
        if (i >= text.size()) return kNone;
        if (text[i] == '>') break;
        i = skipSpace(text, i);
        if (i >= text.size()) return kNone;
        if (startsWith(text, i, "version", true) || startsWith(text, i, "encoding", true) ||
            startsWith(text, i, "standalone", true)) {
            while (i < text.size() && isNameChar(static_cast<unsigned char>(text[i]))) ++i;
            i = skipSpace(text, i);
            if (i >= text.size() || text[i] != '=') return kNone;
            i = skipSpace(text, i + 1);
            if (i >= text.size()) return kNone;
            const char quote = text[i];
            if (quote == '"' || quote == '\'') {
                const size_t close = text.find(quote, i + 1);
                if (close == kNone) return kNone;
                i = close + 1;
            } else {
                for (; i < text.size() && !isSpace(static_cast<unsigned char>(text[i])) && text[i] != '/' &&
                       text[i] != '>';
                     ++i) {
                    if (text[i] == '"' || text[i] == '\'') return kNone;
                }
            }
        } else {
            while (i < text.size() && text[i] != '>' && !isSpace(static_cast<unsigned char>(text[i]))) ++i;
        }
    }
    // Entities and multi-byte steps would move the parser differently inside the declaration.
    for (size_t k = start; k < i; ++k) {
        if (text[k] == '&' || static_cast<unsigned char>(text[k]) >= 0x80) return kNone;
    }
    return i + 1;
}

// An element's start tag ends at the first '>' outside a quoted attribute value. Returns the index
// of that '>', or kNone.
size_t startTagEnd(std::string_view text, size_t start) {
    char quote = 0;
    for (size_t i = start + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '&' && !referencePlain(text, i))
                return kNone;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return kNone;
}

}  // namespace

bool xmlNestingWithin(std::string_view text, int limit) {
    text = text.substr(0, text.find('\0'));
    if (!sequencesComplete(text)) return false;
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            if (text[i] == '&' && !referencePlain(text, i)) return false;
            ++i;
            continue;
        }
        size_t end;
        if (startsWith(text, i, "<?xml", true)) {
            end = declarationEnd(text, i);
            if (end == kNone) return false;
            i = end;
        } else if (startsWith(text, i, "<!--", false)) {
            end = text.find("-->", i + 4);
            if (end == kNone) return false;
            i = end + 3;
        } else if (startsWith(text, i, "<![CDATA[", false)) {
            end = text.find("]]>", i + 9);
            if (end == kNone) return false;
            i = end + 3;
        } else if (startsWith(text, i, "</", false)) {
            // Above the root the parser would take it for an unknown node and skip it, so that a
            // run of them could hide as many levels from a count that simply subtracted.
            if (depth == 0) return false;
            end = text.find('>', i + 2);
            if (end == kNone) return false;
            --depth;
            i = end + 1;
        } else if (i + 1 < text.size() && isNameStart(static_cast<unsigned char>(text[i + 1]))) {
            end = startTagEnd(text, i);
            if (end == kNone) return false;
            // An empty element is a level of the parser's recursion too, only a short one.
            if (depth + 1 > limit) return false;
            if (text[end - 1] != '/') ++depth;
            i = end + 1;
        } else {
            // Doctype, processing instruction or stray '<': an unknown node up to the first '>'.
            end = text.find('>', i + 1);
            if (end == kNone) return false;
            i = end + 1;
        }
    }
    return depth == 0;
}

}  // namespace fw
