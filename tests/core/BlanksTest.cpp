// The one blank set: what is trimmed from a text's ends, and what is left.
#include <gtest/gtest.h>

#include <string>

#include "core/values/Blanks.h"

namespace {

TEST(Blanks, TrimsEveryBlankOfTheSetAtBothEndsAndNothingElse) {
    struct Case {
        const char* name;
        // trimmed has lost the blanks at both ends, start only the leading ones and end only the
        // trailing ones.
        std::string text, trimmed, start, end;
    };
    // Each of these is a UTF-8 sequence of two or three bytes and must be matched whole: the
    // figure space E2 80 87 is trimmed while the em space E2 80 83 stays, and only their last
    // bytes differ.
    const std::string nbsp = "\xC2\xA0", narrow = "\xE2\x80\xAF", ideographic = "\xE3\x80\x80",
                      bom = "\xEF\xBB\xBF", figure = "\xE2\x80\x87", em = "\xE2\x80\x83";
    // In the row that is not UTF-8, the a is a string of its own because a hex escape takes in
    // every hex digit after it, so "\xC2a" would be read as one escape.
    const Case cases[] = {
        {"plain blanks", "  a b  ", "a b", "a b  ", "  a b"},
        {"tabs and line ends", "\t\r\na\v\f", "a", "a\v\f", "\t\r\na"},
        {"no-break spaces from a web page", nbsp + "proxy.lan" + narrow, "proxy.lan", "proxy.lan" + narrow,
         nbsp + "proxy.lan"},
        {"an input method's blank and a byte-order mark", bom + ideographic + "x" + figure, "x", "x" + figure,
         bom + ideographic + "x"},
        {"blanks inside stay", "a" + nbsp + "\tb", "a" + nbsp + "\tb", "a" + nbsp + "\tb",
         "a" + nbsp + "\tb"},
        {"an em space is typesetting, not a blank", em + "a" + em, em + "a" + em, em + "a" + em,
         em + "a" + em},
        // A lone lead byte of a no-break space is no blank, nor half of one.
        {"bytes that are not UTF-8", "\xC2" + std::string("a") + "\xA0", "\xC2" + std::string("a") + "\xA0",
         "\xC2" + std::string("a") + "\xA0", "\xC2" + std::string("a") + "\xA0"},
        {"blanks only", " " + nbsp + "\t", "", "", ""},
        {"empty", "", "", "", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Blanks::trim(c.text), c.trimmed) << c.name;
        EXPECT_EQ(Blanks::trimStart(c.text), c.start) << c.name;
        EXPECT_EQ(Blanks::trimEnd(c.text), c.end) << c.name;
        // A text is blank exactly when trimming leaves nothing, which includes the empty text.
        EXPECT_EQ(Blanks::isBlank(c.text), c.trimmed.empty()) << c.name;
    }
}

}  // namespace
