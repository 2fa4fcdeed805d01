/*
 * Checks text conversion between UTF-8 bytes and wide strings, ASCII casing and the two text
 * streams. The helpers build inputs and expected results from numeric codes, so those do not
 * depend on how the source is encoded. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/values/KivString.h"

using namespace OV4;

namespace {
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}
std::wstring wide(std::initializer_list<unsigned> list) {
    std::wstring s;
    // Codes above 0xFFFF, such as 0x1F600, keep their value only where wchar_t has 32 bits.
    for (unsigned c : list) s += static_cast<wchar_t>(c);
    return s;
}
}  // namespace

TEST(KivString, WideTextEncodesToUtf8OfEveryLength) {
    KivString s(wide({0x41, 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(s, bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}));
    std::wstring w = wide({0x41, 0xE9});
    EXPECT_EQ(KivString(w.c_str()), bytes({0x41, 0xC3, 0xA9}));
}

TEST(KivString, CodePointsBeyondUnicodeBecomeQuestionMarksAndAreNotCounted) {
    std::string out;
    EXPECT_EQ(toUTF8(0x110000u, out), 0);
    EXPECT_EQ(out, "?");
    std::wstring w = wide({0x41, 0x110000, 0x42});
    // The overload for a whole text replaces what out held, or the earlier "?" would still lead
    // the result. The single code point overload below appends instead. The count is 2 because
    // only A and B were encoded.
    EXPECT_EQ(toUTF8(w.data(), w.size(), out), 2);
    EXPECT_EQ(out, "A?B");
    EXPECT_EQ(toUTF8(0xD800u, out), 1);  // surrogates encode like any other value
    EXPECT_EQ(out, "A?B" + bytes({0xED, 0xA0, 0x80}));
}

TEST(KivString, DecodingFollowsTheRecoveryRules) {
    struct Case {
        const char* label;
        std::string in;
        std::wstring out;
    };
    // A broken sequence gives one "?", except when a new lead byte follows: C3 E2 82 AC yields
    // just 0x20AC, with no mark for the C3.
    const Case cases[] = {
        {"two-byte", bytes({0xC3, 0xA9}), wide({0xE9})},
        {"cut at end", bytes({0xC3}), L"?"},
        {"ascii inside sequence", bytes({0xC3, 0x41}), L"?A"},
        {"lead drops unfinished sequence", bytes({0xC3, 0xE2, 0x82, 0xAC}), wide({0x20AC})},
        {"lone continuation", bytes({0x80}), L"?"},
        {"byte FF", bytes({0xFF}), L"?"},
        {"overlong zero", bytes({0xC0, 0x80}), wide({0})},
        {"encoded surrogate", bytes({0xED, 0xA0, 0x80}), wide({0xD800})},
        {"zero byte", bytes({0x41, 0x00, 0x42}), wide({0x41, 0, 0x42})},
        {"four-byte", bytes({0xF0, 0x9F, 0x98, 0x80}), wide({0x1F600})},
    };
    for (const auto& c : cases) EXPECT_EQ(convertWString(c.in), c.out) << c.label;
}

TEST(KivString, RoundTripsThroughWideText) {
    std::string text = bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(convertString(convertWString(text)), text);
}

TEST(KivString, CasingTouchesAsciiLettersOnly) {
    // C3 84 is a capital A with umlaut, so full Unicode casing would change it. Only 42 and 43
    // become 62 and 63.
    KivString lower(bytes({0xC3, 0x84, 0x42, 0x43}));
    lower.toLower();
    EXPECT_EQ(lower, bytes({0xC3, 0x84, 0x62, 0x63}));
    KivString upper(bytes({0x73, 0xC3, 0x9F}));
    upper.toUpper();
    EXPECT_EQ(upper, bytes({0x53, 0xC3, 0x9F}));
}

TEST(KivString, NarrowTextIsKeptByteForByte) {
    EXPECT_EQ(KivString("\xC3\x28\xFF"), bytes({0xC3, 0x28, 0xFF}));
    // The explicit length keeps the zero byte; the literal alone would end after "a".
    std::string withZero("a\0b", 3);
    EXPECT_EQ(KivString(withZero).size(), 3u);
}

TEST(KivString, TextStreamsReadAndBuild) {
    KivStringIStream in(KivString("12 ab"));
    int n = 0;
    std::string word;
    in >> n >> word;
    EXPECT_EQ(n, 12);
    EXPECT_EQ(word, "ab");
    KivStringOStream out;
    out << 3 << "x";
    EXPECT_EQ(out.str(), "3x");
}
