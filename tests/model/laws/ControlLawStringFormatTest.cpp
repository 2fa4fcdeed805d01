/*
 * Covers the text form of a law's number format, from text to precision, flags and scale and back
 * to text. Parsing works on top of an existing format, so several tests start from a chosen one to
 * see what a text leaves untouched.
 */
#include <gtest/gtest.h>

#include "model/laws/ControlLawStringFormat.h"

using namespace OV4;

namespace {
using UT = UnitsFormatter::UnitsType;

// Takes the start format by value, so the text is applied to a copy and the caller's format stays
// as it was.
ControlLawStringFormat parsed(const char* text, ControlLawStringFormat start = ControlLawStringFormat()) {
    start.fromString(text);
    return start;
}
}  // namespace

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
    // U 0x20000, D 0x10000 and Z 0x1 add up to 0x30001.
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
    // The last known letter wins, so "KM" is mega; blanks and unknown letters are passed over, and
    // a missing closing bracket does no harm.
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
    // Flags are still read after the closing bracket.
    EXPECT_TRUE(parsed(".1f[K]U").getFlags() & ControlLawStringFormat::FLAG_APPEND_UNITS);
}

TEST(ControlLawStringFormat, WritesTheExponentFormAndNoSelectorForScaleNone) {
    // Bit 0x2 turns f into e, and 0x10000 writes the D.
    EXPECT_EQ(ControlLawStringFormat(2, 0x2 | 0x10000, UnitsFormatter::UNITS_NONE).toString(), ".2eD");
    EXPECT_EQ(ControlLawStringFormat(1, 0x20000, UnitsFormatter::UNITS_NORMAL).toString(), ".1fU[N]");
}
