#include <gtest/gtest.h>

#include <string>

#include "core/PeerText.h"

namespace {

// C1 controls reach a terminal two ways: as UTF-8 characters (U+0080-U+009F) and, to a terminal
// not in UTF-8, as single bytes 0x80-0x9f (0x9b is CSI). Both are escaped; UTF-8 text stays readable.
TEST(PeerText, C1ControlsAreEscapedInBothFormsAndUtf8TextIsKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "plain text, caf\xc3\xa9", "plain text, caf\xc3\xa9"},
        {"C0 controls and DEL", std::string("\x1b[2J\x07\r\n\t\0\x7f", 10),
         "\\x1b[2J\\x07\\x0d\\x0a\\x09\\x00\\x7f"},
        {"CSI as UTF-8", "a\xc2\x9b?25lb", "a\\xc2\\x9b?25lb"},
        {"NEL and U+0080", "\xc2\x85\xc2\x80", "\\xc2\\x85\\xc2\\x80"},
        {"lone CSI byte", "a\x9b?25lb", "a\\x9b?25lb"},
        {"continuation without a lead", "\x80\x9f", "\\x80\\x9f"},
        {"lead cut by a control", "\xc3\x1b[0m", "\xc3\\x1b[0m"},
        {"overlong ESC", "\xc0\x9b", "\xc0\\x9b"},
        {"three-byte lead before a lone C1 byte", "\xe2\x9b", "\xe2\\x9b"},
        {"latin-1 letter", "caf\xe9", "caf\xe9"},
        {"no-break space and letters", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5",
         "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"},
        {"characters whose later bytes are 0x80-0x9f", "\xe2\x80\x9c\xc4\x9b\xf0\x9f\x98\x80",
         "\xe2\x80\x9c\xc4\x9b\xf0\x9f\x98\x80"},
    };
    for (auto const& c : cases) EXPECT_EQ(PeerText::escaped(c.text), c.shown) << c.name;
}

// Characters that reorder the text around them or break its line show a name as another one on a
// terminal or in a log viewer ("abc\u202Egpj.exe" reads as "abcexe.jpg"): they are escaped whole;
// their neighbours in the same blocks are text and stay.
TEST(PeerText, BidirectionalControlsAndLineSeparatorsAreEscapedAndTheirNeighboursKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"right-to-left override", "abc\xe2\x80\xaegpj.exe", "abc\\xe2\\x80\\xaegpj.exe"},
        {"embeddings, overrides and pop", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"isolates", "\xe2\x81\xa6x\xe2\x81\xa7y\xe2\x81\xa8z\xe2\x81\xa9",
         "\\xe2\\x81\\xa6x\\xe2\\x81\\xa7y\\xe2\\x81\\xa8z\\xe2\\x81\\xa9"},
        {"direction marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
        {"line and paragraph separators", "one\xe2\x80\xa8two\xe2\x80\xa9",
         "one\\xe2\\x80\\xa8two\\xe2\\x80\\xa9"},
        {"dashes, ellipsis and narrow no-break space", "\xe2\x80\x94\xe2\x80\xa6\xe2\x80\xaf",
         "\xe2\x80\x94\xe2\x80\xa6\xe2\x80\xaf"},
        {"invisible operators after the isolates", "\xe2\x81\xa4\xe2\x81\xaa", "\xe2\x81\xa4\xe2\x81\xaa"},
        {"arabic and hebrew letters", "\xd8\xa8\xd7\x90", "\xd8\xa8\xd7\x90"},
        {"override cut short", "\xe2\x80", "\xe2\\x80"},
    };
    for (auto const& c : cases) EXPECT_EQ(PeerText::escaped(c.text), c.shown) << c.name;
}

}  // namespace
