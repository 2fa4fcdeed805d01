/*
 * Checks the shared unit formatters and the default law that SVDefinition holds for each value
 * type, plus the fixed attribute names of SVBase. The formatter tests are tables of tokens, scales
 * and display texts run through getType, isUnits, supportsType and format. The default law tests
 * go through templates that read the static law of a type by reference and compare its settings
 * and range. They expect those shared laws to be unchanged, so a test that altered one would
 * disturb the others in the same process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "model/laws/UnitsFormatters.h"
#include "model/structure/members/SVDefinition.h"
#include "model/sv/SVBase.h"

using namespace OV4;

namespace {

// Copies the bytes with memcpy because reading a float through an integer pointer is undefined in
// C++. Comparing bits pins the exact value, with no decimal rounding in between.
uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Values 0 to 4 are the scales from mega to micro, in the order of the display text table below; 5
// is tried as well, so a unit that answers to none of the six has no scale at all.
bool supportsAnyScale(UnitsFormatter const& f) {
    for (int t = 0; t <= 5; ++t)
        if (f.supportsType(static_cast<UnitsFormatter::UnitsType>(t))) return true;
    return false;
}

// Every default law: no unit, the default format and mapping, no enums, marks or out values.
template <class T>
void expectPlainDefault(KivDataType code) {
    ControlLaw<T> const& l = SVDefinition<T>::_defaultControlLaw;
    // Adds the type code to failure messages, since the instantiations all fail at the same source
    // lines and could not be told apart.
    SCOPED_TRACE(static_cast<int>(code));
    EXPECT_EQ(l.getKivDataType(), code);
    EXPECT_FALSE(supportsAnyScale(l.getUnitsFormatter()));
    EXPECT_EQ(l.getFormat().toString(), ".6fZU[A]");
    EXPECT_EQ(l.getM(), 1.0);
    EXPECT_EQ(l.getC(), 0.0);
    EXPECT_FALSE(l.areEnumsSet());
    EXPECT_TRUE(l.getSuggestedScaleMarks().empty());
    EXPECT_FALSE(l.hasMinOut());
    EXPECT_FALSE(l.hasMaxOut());
}

// Takes the ends as long double so that one signature accepts signed and unsigned types up to 32
// bits without loss.
template <class T>
void expectIntegerRange(long double min, long double max) {
    ControlLaw<T> const& l = SVDefinition<T>::_defaultControlLaw;
    EXPECT_EQ(static_cast<long double>(l.getMin()), min);
    EXPECT_EQ(static_cast<long double>(l.getMax()), max);
}

}  // namespace

// --- Formatters ---

TEST(UnitFormatters, NoUnitsKnowsNoTokenAndSupportsNoScale) {
    EXPECT_FALSE(supportsAnyScale(noUnits));
    for (const char* token : {"", "Hz", "m"}) {
        // An unknown token gives the normal scale, the same answer as a real token of that scale.
        // isUnits is what tells the two apart.
        EXPECT_EQ(noUnits.getType(token), UnitsFormatter::UNITS_NORMAL) << token;
        EXPECT_FALSE(noUnits.isUnits(token)) << token;
    }
}

TEST(UnitFormatters, TheSameTokenMeansDifferentScalesInDifferentUnits) {
    struct Case {
        const char* name;
        // Refers to the shared formatter itself, so the table tests the object other code uses and
        // not a copy.
        UnitsFormatter const& unit;
        const char* token;
        UnitsFormatter::UnitsType type;
    };
    // The letter m is mega for hertz, milli for seconds and the plain unit for metres, so a token
    // has no meaning without its formatter. Hertz also takes k and K alike because both are
    // listed, not because case is ignored.
    const Case cases[] = {
        {"hz", hzFormatter, "m", UnitsFormatter::UNITS_MEGA},
        {"hz", hzFormatter, "mhz", UnitsFormatter::UNITS_MEGA},
        {"hz", hzFormatter, "k", UnitsFormatter::UNITS_KILO},
        {"hz", hzFormatter, "K", UnitsFormatter::UNITS_KILO},
        {"hz", hzFormatter, "khz", UnitsFormatter::UNITS_KILO},
        {"hz", hzFormatter, "hertz", UnitsFormatter::UNITS_NORMAL},
        {"seconds", secondsFormatter, "m", UnitsFormatter::UNITS_MILLI},
        {"seconds", secondsFormatter, "u", UnitsFormatter::UNITS_MICRO},
        {"seconds", secondsFormatter, "secs", UnitsFormatter::UNITS_NORMAL},
        {"metres", metresFormatter, "m", UnitsFormatter::UNITS_NORMAL},
        {"metres", metresFormatter, "M", UnitsFormatter::UNITS_NORMAL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.unit.getType(c.token), c.type) << c.name << " " << c.token;
        EXPECT_TRUE(c.unit.isUnits(c.token)) << c.name << " " << c.token;
    }
}

TEST(UnitFormatters, EachShowsItsDisplayTextsAtItsScalesOnly) {
    struct Case {
        const char* name;
        UnitsFormatter const& unit;
        const char* texts[5];  // mega, kilo, normal, milli, micro; null when unsupported
    };
    const Case cases[] = {
        {"hz", hzFormatter, {"MHz", "kHz", "Hz", nullptr, nullptr}},
        {"dB", dBFormatter, {nullptr, nullptr, "dB", nullptr, nullptr}},
        {"dBu", dBuFormatter, {nullptr, nullptr, "dBu", nullptr, nullptr}},
        {"seconds", secondsFormatter, {nullptr, nullptr, "s", "ms", "us"}},
        {"ratio", ratioFormatter, {nullptr, nullptr, ":1", nullptr, nullptr}},
        {"percent", percentFormatter, {nullptr, nullptr, "%", nullptr, nullptr}},
        {"metres", metresFormatter, {nullptr, nullptr, "m", nullptr, nullptr}},
        {"feet", feetFormatter, {nullptr, nullptr, "ft", nullptr, nullptr}},
        {"octave", octaveFormatter, {nullptr, nullptr, "Oct", nullptr, nullptr}},
        {"slope", slopeFormatter, {nullptr, nullptr, "dB/Oct", nullptr, nullptr}},
        {"degrees", degreesFormatter, {nullptr, nullptr, "Degrees", nullptr, nullptr}},
        {"dB/s", dbSpeedFormatter, {nullptr, nullptr, "dB/s", nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        for (int t = 0; t < 5; ++t) {
            // The column number is cast straight to the scale, so the columns of the table must
            // stay in the order of the enum.
            auto type = static_cast<UnitsFormatter::UnitsType>(t);
            EXPECT_EQ(c.unit.supportsType(type), c.texts[t] != nullptr) << c.name << " scale " << t;
            // A scale the unit lacks gives an empty text; format does not fall back to another
            // scale of the unit.
            EXPECT_EQ(c.unit.format(type), c.texts[t] ? c.texts[t] : "") << c.name << " scale " << t;
        }
        // Automatic asks for a scale to be chosen and is not one itself, so no unit supports it.
        EXPECT_FALSE(c.unit.supportsType(UnitsFormatter::UNITS_AUTOMATIC)) << c.name;
    }
}

TEST(UnitFormatters, BlanksAndSpellingOfTokensAreKeptAsStored) {
    // The leading blank belongs to the token: with it the word matches, without it the word is
    // unknown.
    EXPECT_TRUE(octaveFormatter.isUnits(" octave"));
    EXPECT_FALSE(octaveFormatter.isUnits("octave"));
    // Matching is letter for letter, so this spelling has to stay equal to the stored token;
    // changing one side alone breaks the match.
    EXPECT_TRUE(octaveFormatter.isUnits(" Ocatave"));
    EXPECT_TRUE(octaveFormatter.isUnits("oct"));
    EXPECT_TRUE(degreesFormatter.isUnits(" degrees"));
    EXPECT_FALSE(degreesFormatter.isUnits("degrees"));
    EXPECT_FALSE(hzFormatter.supportsType(UnitsFormatter::UNITS_MILLI));
    EXPECT_FALSE(secondsFormatter.supportsType(UnitsFormatter::UNITS_KILO));
}

// --- Default laws ---

TEST(DefaultLaws, EveryValueTypeHasAPlainDefaultLaw) {
    // A template cannot be looped over types, so a new value type needs a line of its own here.
    expectPlainDefault<signed char>(KIV_BYTE);
    expectPlainDefault<unsigned char>(KIV_UBYTE);
    expectPlainDefault<short>(KIV_WORD);
    expectPlainDefault<unsigned short>(KIV_UWORD);
    expectPlainDefault<int>(KIV_LONG);
    expectPlainDefault<unsigned int>(KIV_ULONG);
    expectPlainDefault<float>(KIV_FLOAT32);
    expectPlainDefault<double>(KIV_FLOAT64);
    expectPlainDefault<long long>(KIV_LONG64);
    expectPlainDefault<unsigned long long>(KIV_ULONG64);
    expectPlainDefault<KivString>(KIV_STRING);
    expectPlainDefault<KivBlock>(KIV_BLOCK);
    expectPlainDefault<KivBigBlock>(KIV_BIGBLOCK);
    expectPlainDefault<KivUnits>(KIV_UNITS);
    expectPlainDefault<KivPercent>(KIV_PERCENT);
    expectPlainDefault<KivError>(KIV_ERROR);
}

TEST(DefaultLaws, IntegerLawsSpanTheirWholeType) {
    expectIntegerRange<signed char>(-128, 127);
    expectIntegerRange<unsigned char>(0, 255);
    expectIntegerRange<short>(-32768, 32767);
    expectIntegerRange<unsigned short>(0, 65535);
    // Written as a long double because the minus sign is not part of a C++ literal, and 2147483648
    // by itself does not fit a 32-bit int.
    expectIntegerRange<int>(-2147483648.0L, 2147483647);
    expectIntegerRange<unsigned int>(0, 4294967295.0L);
    // The 64-bit ends are compared as integers: where long double is no wider than double,
    // UINT64_MAX would be rounded and the helper could miss a difference of one.
    EXPECT_EQ(SVDefinition<long long>::_defaultControlLaw.getMin(), INT64_MIN);
    EXPECT_EQ(SVDefinition<long long>::_defaultControlLaw.getMax(), INT64_MAX);
    EXPECT_EQ(SVDefinition<unsigned long long>::_defaultControlLaw.getMin(), 0u);
    EXPECT_EQ(SVDefinition<unsigned long long>::_defaultControlLaw.getMax(), UINT64_MAX);
}

TEST(DefaultLaws, FloatingLawsStopAtTheRoundFiguresBelowTheTypeMaxima) {
    // The largest finite float has the bits 0x7F7FFFFF, so this maximum lies a little below it.
    // The minimum differs in the sign bit alone, which makes the range symmetric about zero.
    EXPECT_EQ(bitsOf(SVDefinition<float>::_defaultControlLaw.getMax()), 0x7F7FC99Eu);
    EXPECT_EQ(bitsOf(SVDefinition<float>::_defaultControlLaw.getMin()), 0xFF7FC99Eu);
    // Same pattern for double, whose largest finite value is 0x7FEFFFFFFFFFFFFF.
    EXPECT_EQ(bitsOf(SVDefinition<double>::_defaultControlLaw.getMax()), 0x7FEE42D130773B76u);
    EXPECT_EQ(bitsOf(SVDefinition<double>::_defaultControlLaw.getMin()), 0xFFEE42D130773B76u);
}

TEST(DefaultLaws, HeldNumberTypesSpanZeroToZeroAndTextAndBlocksAreEmpty) {
    EXPECT_EQ(SVDefinition<KivUnits>::_defaultControlLaw.getMax().value, 0.0);
    EXPECT_EQ(SVDefinition<KivPercent>::_defaultControlLaw.getMin().value, 0.0);
    EXPECT_EQ(SVDefinition<KivError>::_defaultControlLaw.getMax().value, 0u);
    EXPECT_TRUE(SVDefinition<KivString>::_defaultControlLaw.getMin().empty());
    EXPECT_TRUE(SVDefinition<KivBlock>::_defaultControlLaw.getMax().empty());
    EXPECT_TRUE(SVDefinition<KivBigBlock>::_defaultControlLaw.getMin().empty());
    // The default format asks for six decimals, but its Z drops the trailing zeros, and with no
    // unit there is nothing to append: "1.5" and not "1.500000".
    EXPECT_EQ(SVDefinition<float>::_defaultControlLaw.toString(
                  1.5f, -1.0f, 1.0f, false, false, SVDefinition<float>::_defaultControlLaw.getFormat()),
              "1.5");
}

TEST(DefaultLaws, AttributeNamesAreTheFixedTexts) {
    // The names are compared as exact text, case and underscores included, so a renamed attribute
    // shows up here.
    EXPECT_EQ(SVBase::ATTRIBUTE_NAME_MIN, "Min");
    EXPECT_EQ(SVBase::ATTRIBUTE_NAME_MAX, "Max");
    EXPECT_EQ(SVBase::ATTRIBUTE_NAME_INSTANCE_NAME, "Instance_Name");
    EXPECT_EQ(SVBase::ATTRIBUTE_NAME_FLAGS, "Flags");
    EXPECT_EQ(SVBase::ATTRIBUTE_NAME_DEFAULT, "Default");
    EXPECT_EQ(SVBase::ATTRIBUTE_NAME_INSTANCE_FLAGS, "Instance_Flags");
}
