#include <gtest/gtest.h>

#include "model/laws/ControlLawStringFormat.h"
#include "model/laws/UnitsFormatter.h"

using namespace OV4;

namespace {
using UT = UnitsFormatter::UnitsType;

const UnitsFormatter kFrequency("Hz,hz,hertz,Hertz", "kHz,KHz,khz,K,k", "MHz,mhz,M,m", "", "");

ControlLawStringFormat parsed(const char* text, ControlLawStringFormat start = ControlLawStringFormat()) {
    start.fromString(text);
    return start;
}
}  // namespace

// --- Units formatter ---

TEST(UnitsFormatter, SkipsEmptyTokensAndShowsTheFirstTokenOfAList) {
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
    EXPECT_EQ(f.getType("x"), UnitsFormatter::UNITS_MEGA);
    EXPECT_EQ(f.format(UnitsFormatter::UNITS_KILO), "k");
    EXPECT_EQ(f.format(UnitsFormatter::UNITS_MEGA), "x");
}

TEST(UnitsFormatter, UnknownAndEmptyTokensMeanTheNormalScale) {
    for (const char* token : {"", "volts", "HZ", "Hz "}) {
        EXPECT_EQ(kFrequency.getType(token), UnitsFormatter::UNITS_NORMAL) << '"' << token << '"';
        EXPECT_FALSE(kFrequency.isUnits(token)) << '"' << token << '"';
    }
}

TEST(UnitsFormatter, TokensMatchExactlyWithoutCaseFoldingOrTrimming) {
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
    for (int t : {-1, 6, 7, 1000}) {
        EXPECT_FALSE(kFrequency.supportsType(static_cast<UT>(t))) << t;
        EXPECT_EQ(kFrequency.format(static_cast<UT>(t)), "") << t;
    }
}

TEST(UnitsFormatter, ACopyAnswersLikeTheOriginal) {
    UnitsFormatter copy = kFrequency;
    EXPECT_EQ(copy.getType("k"), UnitsFormatter::UNITS_KILO);
    EXPECT_EQ(copy.format(UnitsFormatter::UNITS_MEGA), "MHz");
}

// --- Law string format ---

TEST(ControlLawStringFormat, StartsAsTheLawDefault) {
    ControlLawStringFormat f;
    EXPECT_EQ(f.getPrecision(), 6);
    EXPECT_EQ(f.getFlags(), 0x20001u);
    EXPECT_EQ(f.getScale(), UnitsFormatter::UNITS_AUTOMATIC);
    EXPECT_EQ(f.toString(), ".6fZU[A]");
}

TEST(ControlLawStringFormat, ReadsFlagsAndSelectorAndWritesUBeforeD) {
    ControlLawStringFormat f = parsed(".6fZDU[m]");
    EXPECT_EQ(f.getFlags(), 0x30001u);
    EXPECT_EQ(f.getScale(), UnitsFormatter::UNITS_MILLI);
    EXPECT_EQ(f.toString(), ".6fZUD[m]");
}

TEST(ControlLawStringFormat, ATextWithoutFlagsClearsThemAndKeepsTheScale) {
    ControlLawStringFormat f = parsed(".3f", parsed(".6fZDU[K]"));
    EXPECT_EQ(f.getFlags(), 0u);
    EXPECT_EQ(f.getPrecision(), 3);
    EXPECT_EQ(f.getScale(), UnitsFormatter::UNITS_KILO);
    EXPECT_EQ(f.toString(), ".3f[K]");
}

TEST(ControlLawStringFormat, SelectorsAreReadLetterByLetter) {
    struct Case {
        const char* text;
        UT scale;
    };
    const Case cases[] = {
        {".1f[M]", UnitsFormatter::UNITS_MEGA},     {".1f[K]", UnitsFormatter::UNITS_KILO},
        {".1f[N]", UnitsFormatter::UNITS_NORMAL},   {".1f[u]", UnitsFormatter::UNITS_MICRO},
        {".1f[ m ]", UnitsFormatter::UNITS_MILLI},  {".1f[KM]", UnitsFormatter::UNITS_MEGA},
        {".1f[", UnitsFormatter::UNITS_NORMAL},     {".1f[K", UnitsFormatter::UNITS_KILO},
        {".1f[xyz]", UnitsFormatter::UNITS_NORMAL}, {".1f[K]U", UnitsFormatter::UNITS_KILO},
    };
    for (const auto& c : cases) {
        ControlLawStringFormat start(6, 0, UnitsFormatter::UNITS_NORMAL);
        EXPECT_EQ(parsed(c.text, start).getScale(), c.scale) << c.text;
    }
    EXPECT_TRUE(parsed(".1f[K]U").getFlags() & ControlLawStringFormat::FLAG_APPEND_UNITS);
}

TEST(ControlLawStringFormat, WritesTheExponentFormAndNoSelectorForScaleNone) {
    EXPECT_EQ(ControlLawStringFormat(2, 0x2 | 0x10000, UnitsFormatter::UNITS_NONE).toString(), ".2eD");
    EXPECT_EQ(ControlLawStringFormat(1, 0x20000, UnitsFormatter::UNITS_NORMAL).toString(), ".1fU[N]");
}
