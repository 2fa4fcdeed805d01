#include "core/values/Blanks.h"

namespace {

// Every blank as its UTF-8 bytes.
const char* const kBlanks[] = {
    " ",
    "\t",
    "\n",
    "\r",
    "\v",
    "\f",
    "\xC2\xA0",      // U+00A0 no-break space
    "\xE2\x80\x87",  // U+2007 figure space
    "\xE2\x80\xAF",  // U+202F narrow no-break space
    "\xE3\x80\x80",  // U+3000 ideographic space
    "\xEF\xBB\xBF",  // U+FEFF zero-width no-break space
};

}  // namespace

size_t Blanks::blankAt(std::string const& text, size_t at) {
    for (const char* blank : kBlanks) {
        const std::string b(blank);
        if (at <= text.size() && text.compare(at, b.size(), b) == 0) return b.size();
    }
    return 0;
}

size_t Blanks::blankBefore(std::string const& text, size_t end) {
    for (const char* blank : kBlanks) {
        const std::string b(blank);
        if (end <= text.size() && end >= b.size() && text.compare(end - b.size(), b.size(), b) == 0)
            return b.size();
    }
    return 0;
}

bool Blanks::isBlank(std::string const& text) {
    return trimStart(text).empty();
}

std::string Blanks::trimStart(std::string const& text) {
    size_t start = 0;
    for (size_t n; (n = blankAt(text, start)) > 0;) start += n;
    return text.substr(start);
}

std::string Blanks::trimEnd(std::string const& text) {
    size_t end = text.size();
    for (size_t n; (n = blankBefore(text, end)) > 0;) end -= n;
    return text.substr(0, end);
}

std::string Blanks::trim(std::string const& text) {
    return trimEnd(trimStart(text));
}
