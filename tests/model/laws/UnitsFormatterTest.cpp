/*
 * Tests how a units formatter splits its comma-separated token lists, one per scale, and answers
 * from them. The lists serve two purposes: getType and isUnits look a token up across them, while
 * format shows the first token of one list and supportsType tells whether that list has any. Small
 * formatters built in place show single rules, and one shared constant stands for a realistic
 * unit.
 */
#include <gtest/gtest.h>

#include "model/laws/UnitsFormatter.h"

using namespace OV4;

namespace {
using UT = UnitsFormatter::UnitsType;

// Lists run normal, kilo, mega, milli, micro, and the first token of each is its display text.
// Case variants are listed one by one because matching is exact.
const UnitsFormatter kFrequency("Hz,hz,hertz,Hertz", "kHz,KHz,khz,K,k", "MHz,mhz,M,m", "", "");
}  // namespace

// --- Units formatter ---

TEST(UnitsFormatter, SkipsEmptyTokensAndShowsTheFirstTokenOfAList) {
    // Empty entries arise between the two commas and after the last one; neither may become a
    // token, or the empty text would count as a unit.
    UnitsFormatter f("a,,b,");
    EXPECT_TRUE(f.isUnits("a"));
    EXPECT_TRUE(f.isUnits("b"));
    EXPECT_FALSE(f.isUnits(""));
    EXPECT_EQ(f.getType("b"), UnitsFormatter::UNITS_NORMAL);
    EXPECT_TRUE(f.supportsType(UnitsFormatter::UNITS_NORMAL));
    EXPECT_EQ(f.format(UnitsFormatter::UNITS_NORMAL), "a");
}

TEST(UnitsFormatter, AnEmptyListLeavesItsScaleUnsupportedWithAnEmptyText) {
    UnitsFormatter f("s", "", "", "ms", "");
    EXPECT_FALSE(f.supportsType(UnitsFormatter::UNITS_KILO));
    EXPECT_EQ(f.format(UnitsFormatter::UNITS_KILO), "");
    EXPECT_TRUE(f.supportsType(UnitsFormatter::UNITS_MILLI));
    EXPECT_FALSE(UnitsFormatter().supportsType(UnitsFormatter::UNITS_NORMAL));
}

TEST(UnitsFormatter, ATokenInTheKiloAndMegaListsMeansMegaWhileKiloKeepsItsText) {
    UnitsFormatter f("", "k,x", "x,M", "", "");
    // The token x stands in both lists and the lookup answers mega. Display texts do not depend on
    // the lookup, so each scale still shows the first token of its own list.
    EXPECT_EQ(f.getType("x"), UnitsFormatter::UNITS_MEGA);
    EXPECT_EQ(f.format(UnitsFormatter::UNITS_KILO), "k");
    EXPECT_EQ(f.format(UnitsFormatter::UNITS_MEGA), "x");
}

TEST(UnitsFormatter, UnknownAndEmptyTokensMeanTheNormalScale) {
    // "HZ" differs by case and "Hz " by a trailing blank, which is enough to be unknown.
    for (const char* token : {"", "volts", "HZ", "Hz "}) {
        EXPECT_EQ(kFrequency.getType(token), UnitsFormatter::UNITS_NORMAL) << '"' << token << '"';
        EXPECT_FALSE(kFrequency.isUnits(token)) << '"' << token << '"';
    }
}

TEST(UnitsFormatter, TokensMatchExactlyWithoutCaseFoldingOrTrimming) {
    // The blank after the comma becomes part of the token, and Hz and hz may sit in different
    // lists with different scales.
    UnitsFormatter f("Hz, octave", "hz", "", "", "");
    EXPECT_EQ(f.getType("Hz"), UnitsFormatter::UNITS_NORMAL);
    EXPECT_EQ(f.getType("hz"), UnitsFormatter::UNITS_KILO);
    EXPECT_TRUE(f.isUnits(" octave"));
    EXPECT_FALSE(f.isUnits("octave"));
}

TEST(UnitsFormatter, TheFrequencyListsShowHzKhzMhzAndMapTheirTokens) {
    struct Case {
        const char* token;
        UT type;
    };
    const Case cases[] = {{"Hz", UnitsFormatter::UNITS_NORMAL}, {"hertz", UnitsFormatter::UNITS_NORMAL},
                          {"khz", UnitsFormatter::UNITS_KILO},  {"K", UnitsFormatter::UNITS_KILO},
                          {"m", UnitsFormatter::UNITS_MEGA},    {"mhz", UnitsFormatter::UNITS_MEGA}};
    for (const auto& c : cases) EXPECT_EQ(kFrequency.getType(c.token), c.type) << c.token;
    EXPECT_EQ(kFrequency.format(UnitsFormatter::UNITS_NORMAL), "Hz");
    EXPECT_EQ(kFrequency.format(UnitsFormatter::UNITS_KILO), "kHz");
    EXPECT_EQ(kFrequency.format(UnitsFormatter::UNITS_MEGA), "MHz");
    for (UT t : {UnitsFormatter::UNITS_MILLI, UnitsFormatter::UNITS_MICRO, UnitsFormatter::UNITS_AUTOMATIC})
        EXPECT_FALSE(kFrequency.supportsType(t)) << t;
}

TEST(UnitsFormatter, ScalesOutsideZeroToFiveAreUnsupportedWithAnEmptyText) {
    // An enum can carry such numbers through a cast, so both calls have to turn them away before
    // using them to pick a list.
    for (int t : {-1, 6, 7, 1000}) {
        EXPECT_FALSE(kFrequency.supportsType(static_cast<UT>(t))) << t;
        EXPECT_EQ(kFrequency.format(static_cast<UT>(t)), "") << t;
    }
}

TEST(UnitsFormatter, ACopyAnswersLikeTheOriginal) {
    UnitsFormatter copy = kFrequency;
    // The copy needs both the tokens for the lookup and the display texts, so one of each is asked
    // for.
    EXPECT_EQ(copy.getType("k"), UnitsFormatter::UNITS_KILO);
    EXPECT_EQ(copy.format(UnitsFormatter::UNITS_MEGA), "MHz");
}
