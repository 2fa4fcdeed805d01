// Blanks: the one set of characters that count as blank where a text's ends are trimmed (a typed or
// pasted name, address or figure), and the trims themselves. Pure functions on UTF-8 text; any
// thread.
//
// A blank is a character that shows as empty room and so is never seen when copied along with a
// word, or typed before or after it:
// - the ASCII white space: the space, the tab, the line feed, the carriage return, the vertical tab
//   and the form feed (a table's cells or a terminal's line give tabs and line ends);
// - the no-break spaces that web pages, mails and word processors put between words: U+00A0 (no-break
//   space), U+2007 (figure space) and U+202F (narrow no-break space, a French thousands mark);
// - U+3000, the ideographic space that an input method types for a blank;
// - U+FEFF, the zero-width no-break space that some editors put at a text's start.
// Other spaces (en, em, thin) are typesetting, not typing, and stay. Bytes that are not UTF-8 are
// never blank.
#pragma once

#include <cstddef>
#include <string>

class Blanks {
public:
    /// The length in bytes of the blank that starts at `at`, or 0 when none starts there.
    static size_t blankAt(std::string const& text, size_t at);
    /// The length in bytes of the blank that ends at `end`, or 0 when none ends there.
    static size_t blankBefore(std::string const& text, size_t end);
    /// Whether the text is blanks only (the empty text included).
    static bool isBlank(std::string const& text);

    /// The text without the blanks at its start.
    static std::string trimStart(std::string const& text);
    /// The text without the blanks at its end.
    static std::string trimEnd(std::string const& text);
    /// The text without the blanks at either end.
    static std::string trim(std::string const& text);
};
