/*
 * Checks the conversions between numbers, text and the value types against fixed tables of input
 * and expected output. A double goes through fromDouble into a target type, where the tests pin
 * down rounding, saturation and narrowing to the low bits; the via helper widens the results so
 * that one table can cover several types. Text goes out through toString under a StringFormat and
 * comes back through fromString. The last tests turn to StringFormat itself, whose text form sets
 * precision, exponent form and zero stripping. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/values/KivConversion.h"
#include "core/values/StringFormat.h"

using namespace OV4;

namespace {
// Lets a table row or a call name its format as text. Parsing starts from a default StringFormat,
// so a text without a number would keep precision 6.
StringFormat format(const char* text) {
    StringFormat f;
    f.fromString(text);
    return f;
}

// fromDouble into every integer type, compared as the widest signed value.
template <class T>
long long via(double x) {
    T v{};
    fromDouble(x, v);
    // Values above the signed 64-bit maximum would come out negative here, which is why large
    // unsigned 64-bit results are compared directly instead of through this helper.
    return static_cast<long long>(v);
}
}  // namespace

// --- Rounding and decibels ---

TEST(Conversion, RoundIsHalfAwayFromZeroAndZeroGivesNegativeZero) {
    struct Case {
        double in, out;
    };
    // Two rows rule out a plain floor(x + 0.5). For 0.49999999999999994 that sum rounds up to 1.0
    // in double arithmetic, and for 4503599627370497 (2^52 + 1) the added half is a tie that
    // rounds to the even neighbour 4503599627370498.
    const Case cases[] = {{2.5, 3.0},
                          {-2.5, -3.0},
                          {0.4999, 0.0},
                          {0.5, 1.0},
                          {-0.5, -1.0},
                          {-0.4, -0.0},
                          {1.49, 1.0},
                          {-7.0, -7.0},
                          {0.49999999999999994, 0.0},
                          {4503599627370497.0, 4503599627370497.0}};
    for (const auto& c : cases) EXPECT_EQ(OV4::round(c.in), c.out) << c.in;
    // The sign bit has to be tested apart, because -0.0 == 0.0 holds and the table's EXPECT_EQ
    // cannot tell them apart. Positive zero turns into negative zero, while 0.2 rounds to a
    // positive zero.
    EXPECT_TRUE(std::signbit(OV4::round(0.0)));
    EXPECT_TRUE(std::signbit(OV4::round(-0.2)));
    EXPECT_FALSE(std::signbit(OV4::round(0.2)));
    EXPECT_TRUE(std::isnan(OV4::round(std::nan(""))));
    EXPECT_EQ(OV4::round(HUGE_VAL), HUGE_VAL);
}

// Decibels here are 20 * log10 of the factor: a factor of 10 gives 20 dB, and -6 dB gives
// 10^(-6/20), about 0.501187. The round trip goes through a power and a logarithm, so it gets a
// tolerance instead of an exact comparison.
TEST(Conversion, DecibelsConvertBothWays) {
    EXPECT_DOUBLE_EQ(fromDbs(0.0), 1.0);
    EXPECT_DOUBLE_EQ(toDbs(10.0), 20.0);
    EXPECT_NEAR(toDbs(fromDbs(-6.0)), -6.0, 1e-12);
    EXPECT_NEAR(fromDbs(-6.0), 0.501187, 1e-6);
}

// --- fromDouble ---

TEST(Conversion, IntegersFromDoubleRoundHalfAwayFromZeroInEveryType) {
    for (double x : {0.5, -0.5, -0.4, 2.5}) {
        // The final 0 in this chain serves -0.4, which rounds to zero and so also reaches the
        // unsigned checks below.
        long long expected = x == 0.5 ? 1 : x == -0.5 ? -1 : x == 2.5 ? 3 : 0;
        EXPECT_EQ(via<signed char>(x), expected) << x;
        EXPECT_EQ(via<short>(x), expected) << x;
        EXPECT_EQ(via<int>(x), expected) << x;
        EXPECT_EQ(via<long long>(x), expected) << x;
        // A negative result has no like value in an unsigned type: -0.5 rounds to -1, which would
        // wrap to 255 in an unsigned char. Those wraps have their own test.
        if (expected >= 0) {
            EXPECT_EQ(via<unsigned char>(x), expected) << x;
            EXPECT_EQ(via<unsigned short>(x), expected) << x;
            EXPECT_EQ(via<unsigned int>(x), expected) << x;
            EXPECT_EQ(via<unsigned long long>(x), expected) << x;
        }
    }
}

TEST(Conversion, IntegersFromDoubleKeepTheLowBitsWithoutClamping) {
    struct Case {
        const char* label;
        long long got, expected;
    };
    // The results are the rounded number modulo the width of the type: 300 - 256 = 44, 40000 -
    // 65536 = -25536, 200 - 256 = -56. Rounding comes before the cut, so 255.5 becomes 256, whose
    // low 8 bits are 0.
    const Case cases[] = {
        {"300 into UByte", via<unsigned char>(300.0), 44},
        {"255.5 into UByte", via<unsigned char>(255.5), 0},
        {"-1 into UWord", via<unsigned short>(-1.0), 65535},
        {"40000 into Word", via<short>(40000.0), -25536},
        {"200 into Byte", via<signed char>(200.0), -56},
        {"-1 into ULong", via<unsigned int>(-1.0), 4294967295LL},
        {"2^32 + 7 into ULong", via<unsigned int>(4294967296.0 + 7), 7},
        {"2.9 into Long", via<int>(2.9), 3},
        {"-3e9 into Long64", via<long long>(-3e9), -3000000000LL},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.label;
}

// Types narrower than 32 bits saturate as a 32-bit int and are cut afterwards, so a huge input
// need not end at the limit of the target type. The 32-bit unsigned type follows the 64-bit range
// instead, as 2^32 + 7 keeping its 7 in the test above shows.
TEST(Conversion, NaNGivesZeroAndOutOfRangeNumbersSaturateBeforeNarrowing) {
    const double nan = std::nan("");
    EXPECT_EQ(via<int>(nan), 0);
    EXPECT_EQ(via<unsigned char>(nan), 0);
    EXPECT_EQ(via<unsigned int>(nan), 0);
    EXPECT_EQ(via<long long>(nan), 0);
    EXPECT_EQ(via<unsigned long long>(nan), 0);

    EXPECT_EQ(via<int>(1e10), std::numeric_limits<int>::max());
    EXPECT_EQ(via<int>(-1e10), std::numeric_limits<int>::min());
    EXPECT_EQ(via<unsigned char>(1e10), 255);  // low 8 bits of 0x7FFFFFFF
    EXPECT_EQ(via<short>(-HUGE_VAL), 0);       // low 16 bits of 0x80000000
    // Saturation gives 0x7FFFFFFFFFFFFFFF here, and its low 32 bits are all ones.
    EXPECT_EQ(via<unsigned int>(1e30), 0xFFFFFFFFLL);
    EXPECT_EQ(via<long long>(1e30), std::numeric_limits<long long>::max());
    EXPECT_EQ(via<long long>(-1e30), std::numeric_limits<long long>::min());

    // The unsigned 64-bit type clamps negative input to 0, unlike the narrower unsigned types,
    // where -1 wraps to the maximum. Starting from 5 shows that the zero was really written.
    unsigned long long u = 5;
    fromDouble(-1.0, u);
    EXPECT_EQ(u, 0u);
    fromDouble(1e30, u);
    EXPECT_EQ(u, std::numeric_limits<unsigned long long>::max());
    // 18446744073709549568 is 2^64 - 2048, the largest double below 2^64. It must pass unchanged,
    // though it lies far above the signed 64-bit maximum.
    fromDouble(18446744073709549568.0, u);
    EXPECT_EQ(u, 18446744073709549568ULL);

    KivError e;
    fromDouble(nan, e);
    EXPECT_EQ(e.value, 0u);
    fromDouble(-1e30, e);
    EXPECT_EQ(e.value, 0u);  // low 32 bits of the most negative 64-bit number
}

// KivError differs from a plain unsigned int, which would round 2.9 to 3. The fraction is dropped
// first and the low 32 bits are kept: -1.9 becomes -1 and then 4294967295, and 2^32 + 5 becomes 5.
TEST(Conversion, ErrorTruncatesTowardZero) {
    struct Case {
        double in;
        unsigned int out;
    };
    const Case cases[] = {
        {2.9, 2}, {3.9, 3}, {-1.0, 4294967295u}, {-1.9, 4294967295u}, {4294967296.0 + 5, 5}};
    for (const auto& c : cases) {
        KivError e;
        fromDouble(c.in, e);
        EXPECT_EQ(e.value, c.out) << c.in;
    }
}

// Text and character pointers take part in the conversions without carrying a number: writing a
// double leaves them as they were, and reading one gives 0.0 even from "7", which is not parsed.
// KivUnits and KivPercent hold a double, so 2.25 and -0.3 come back exactly.
TEST(Conversion, NonNumbersIgnoreDoublesAndGiveZero) {
    KivString text("keep");
    fromDouble(5.0, text);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(toDouble(text), 0.0);
    char buffer[] = "x";
    char* p = buffer;
    fromDouble(5.0, p);
    EXPECT_EQ(p, buffer);
    const char* literal = "7";
    EXPECT_EQ(toDouble(literal), 0.0);

    KivUnits units;
    fromDouble(2.25, units);
    EXPECT_EQ(toDouble(units), 2.25);
    KivPercent percent;
    fromDouble(-0.3, percent);
    EXPECT_EQ(toDouble(percent), -0.3);
    float f = 0;
    fromDouble(0.1, f);
    // The double 0.1 is narrowed to the nearest float, hence the comparison with 0.1f and not with
    // 0.1.
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(toDouble(4294967295u), 4294967295.0);
    EXPECT_EQ(toDouble(KivError{4294967295u}), 4294967295.0);
    EXPECT_EQ(toDouble(static_cast<signed char>(-5)), -5.0);
}

// --- toString ---

TEST(Conversion, IntegersPrintAsPlainDecimal) {
    // The char-sized types must print as numbers; sent to a standard text stream as they are, they
    // would come out as single characters.
    EXPECT_EQ(toString(static_cast<signed char>(-128)), "-128");
    EXPECT_EQ(toString(static_cast<unsigned char>(255)), "255");
    EXPECT_EQ(toString(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(toString(static_cast<short>(-1)), "-1");
    // The minimum is written as a subtraction because 2147483648 does not fit an int, so negating
    // that literal would have a wider type and pick another overload. The 64-bit minimum below is
    // built the same way.
    EXPECT_EQ(toString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(toString(4294967295u), "4294967295");
    EXPECT_EQ(toString(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(toString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(toString(KivError{4000000000u}), "4000000000");
    EXPECT_EQ(toString(0, format(".3e")), "0");  // integers ignore the format
    EXPECT_EQ(toString(KivString("as is"), format(".2e")), "as is");
}

TEST(Conversion, FloatingPointTextFollowsTheFormat) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // Z strips trailing zeros, and a bare point, from fixed text: "1.500000" becomes "1.5" and
    // "2.000000" becomes "2". Zeros before the point stay, as in 120, and exponent text is not
    // stripped, so 1000 keeps "1.000e+03". Stripping "-0.000000" leaves the sign in "-0".
    const Case cases[] = {
        {".6fZ", 1.5, "1.5"},
        {".6fZ", 2.0, "2"},
        {".6fZ", 100.0, "100"},
        {".6fZ", -0.0000001, "-0"},
        {".6fZ", 1e12, "1000000000000"},
        {".6f", 1e12, "1000000000000.00000"},  // 19 characters: the cut falls among the decimals
        {".2fZ", 3.10, "3.1"},
        {".2fZ", 3.00, "3"},
        {".2f", 3.00, "3.00"},
        {".0fZ", 120.0, "120"},
        {".0f", 2.5, "2"},  // printf rounds half to even
        {".3eZ", 1234.56, "1.235e+03"},
        {".3eZ", 1000.0, "1.000e+03"},
        {".2e", -0.000123, "-1.23e-04"},
        {".6fZ", HUGE_VAL, "inf"},
        {".6fZ", -HUGE_VAL, "-inf"},
        {".6fZ", 0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toString(c.value, format(c.format)), c.text) << c.format << " " << c.value;
}

TEST(Conversion, LongNumberTextNeverLosesIntegerOrExponentDigits) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // The 19-character cut applies where it lands among the decimals. 123456.5 with 15 decimals
    // has 6 digits and a point, so 12 decimals remain. 1e19 already has 20 integer digits, so its
    // text stays whole, decimals included, and so does the 26-character exponent text. 1e25 prints
    // the exact value of the nearest double.
    const Case cases[] = {
        {".6fZ", 1e19, "10000000000000000000"},
        {".6f", 1e19, "10000000000000000000.000000"},
        {".2fZ", -1e20, "-100000000000000000000"},
        {".0f", 1e25, "10000000000000000905969664"},
        {".15fZ", 123456.5, "123456.5"},  // cut after 19 characters, then stripped
        {".15f", 123456.5, "123456.500000000000"},
        {".20e", 1.0, "1.00000000000000000000e+00"},
        {".15e", -1.5e-300, "-1.500000000000000e-300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toString(c.value, format(c.format)), c.text) << c.format << " " << c.value;
}

// The form with an output string adds to what is there: "x=" grows by "2.5" and then "0.25" with
// nothing between them. KivUnits and KivPercent print with the default format whatever is passed,
// so 12.0 under ".2f" gives "12" and not "12.00".
TEST(Conversion, FloatTextAppendsAndUnitsIgnoreTheFormat) {
    KivString out("x=");
    toString(2.5, out, format(".1f"));
    toString(0.25f, out, format(".3fZ"));
    EXPECT_EQ(out, "x=2.50.25");
    EXPECT_EQ(toString(1.5f), "1.5");
    EXPECT_EQ(toString(KivUnits{2.50}, format(".3e")), "2.5");
    EXPECT_EQ(toString(KivPercent{12.0}, format(".2f")), "12");
}

// --- fromString ---

TEST(Conversion, SmallIntegersParseLikeAtolAndNarrow) {
    struct Case {
        const char* text;
        long long asLong, asUByte, asWord;
    };
    // Parsing skips leading white space, takes a sign directly followed by digits, and stops at
    // the first other character, so "- 5" gives 0. The 32-bit result is then cut: -12 gives 256 -
    // 12 = 244 as a UByte, 40000 gives 40000 - 156 * 256 = 64. 99999999999 first becomes
    // 0x7FFFFFFF, whose low bits read as 255 and -1.
    const Case cases[] = {
        {" -12abc", -12, 244, -12},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"+7", 7, 7, 7},
        {"300", 300, 44, 300},
        {"40000", 40000, 64, -25536},
        {"\t\n 5 6", 5, 5, 5},
        {"- 5", 0, 0, 0},
        {"99999999999", 2147483647, 255, -1},  // beyond 32 bits: saturated first
    };
    for (const auto& c : cases) {
        // The targets start at 1 so that rows expecting 0 prove that failed parsing still writes
        // the target.
        int l = 1;
        unsigned char ub = 1;
        short w = 1;
        fromString(l, c.text);
        fromString(ub, c.text);
        fromString(w, c.text);
        EXPECT_EQ(l, c.asLong) << c.text;
        EXPECT_EQ(ub, c.asUByte) << c.text;
        EXPECT_EQ(w, c.asWord) << c.text;
    }
    signed char b = 0;
    fromString(b, "-129");
    // -129 + 256 = 127: the low 8 bits are read as a signed value, without clamping to -128.
    EXPECT_EQ(b, 127);
    unsigned short uw = 0;
    fromString(uw, "-1");
    EXPECT_EQ(uw, 65535);
}

// These types need more than the 32-bit signed path can hold, or a fraction. Text after the number
// is left alone, so "3.5 dB" and "50%" work, and text without a number sets the target to 0
// instead of leaving the earlier value.
TEST(Conversion, OtherNumbersParseByStreamExtraction) {
    unsigned int ul = 9;
    fromString(ul, " 4294967295 rest");
    EXPECT_EQ(ul, 4294967295u);
    fromString(ul, "abc");
    EXPECT_EQ(ul, 0u);
    long long l64 = 9;
    fromString(l64, "-9223372036854775808");
    EXPECT_EQ(l64, std::numeric_limits<long long>::min());
    unsigned long long u64 = 9;
    fromString(u64, "18446744073709551615");
    EXPECT_EQ(u64, std::numeric_limits<unsigned long long>::max());
    double d = 9;
    fromString(d, " 2.5e3x");
    EXPECT_EQ(d, 2500.0);
    fromString(d, "x");
    EXPECT_EQ(d, 0.0);
    float f = 9;
    fromString(f, "-0.125");
    EXPECT_EQ(f, -0.125f);
    KivUnits u;
    fromString(u, "3.5 dB");
    EXPECT_EQ(u.value, 3.5);
    KivPercent p;
    fromString(p, "50%");
    EXPECT_EQ(p.value, 50.0);
    KivError e;
    fromString(e, "17");
    EXPECT_EQ(e.value, 17u);
    KivString s;
    // The explicit length keeps the zero byte and what follows it inside the string. All 5
    // characters arrive, so text is copied whole, with its outer spaces.
    fromString(s, KivString(std::string(" a\0b ", 5)));
    EXPECT_EQ(s.size(), 5u);
}

// --- StringFormat ---

TEST(StringFormat, DefaultIsPrecisionSixWithStripping) {
    StringFormat f;
    EXPECT_EQ(f.getPrecision(), 6);
    EXPECT_EQ(f.getFlags(), 1u);
    EXPECT_EQ(f.toString(), ".6fZ");
}

TEST(StringFormat, TextFormParsesAndRoundTrips) {
    struct Case {
        const char* text;
        int precision;
        unsigned int flags;
        const char* back;
    };
    // Every row starts from precision 9 and flags 3, which shows that a missing number keeps the
    // precision while the flags are rebuilt from the text. Bit 1 stands for Z and bit 2 for e, so
    // "eZ" gives 3. The character after the number is taken as the form letter, and one that is
    // not e means fixed form.
    const Case cases[] = {
        {".6fZ", 6, 1, ".6fZ"}, {".3e", 3, 2, ".3e"},   {".2e", 2, 2, ".2e"},    {" . 4 e Z", 4, 3, ".4eZ"},
        {"Z", 9, 0, ".9f"},                          // the Z is taken as the form letter
        {"eZ", 9, 3, ".9eZ"},   {".", 9, 0, ".9f"},  // no number: precision kept
        {".x", 9, 0, ".9f"},    {".12", 12, 0, ".12f"}, {".1fQZ", 1, 1, ".1fZ"},  // unknown flags are ignored
        {"", 9, 0, ".9f"},
    };
    for (const auto& c : cases) {
        StringFormat f(9, 3);
        f.fromString(c.text);
        EXPECT_EQ(f.getPrecision(), c.precision) << c.text;
        EXPECT_EQ(f.getFlags(), c.flags) << c.text;
        EXPECT_EQ(f.toString(), c.back) << c.text;
    }
}

namespace {
// A subclass flag with an argument: "U" followed by one digit.
class UnitFormat : public StringFormat {
public:
    // -1 marks that no U flag was read, and writeFlags then leaves it out; 0 is a usable value.
    int unit = -1;
    // The flag character has already been taken from the stream, which now stands at the flag's
    // argument, so a subclass can read it from there. Other characters must go on to the base
    // class, or Z would lose its effect.
    void parseFlag(char c, KivStringIStream& in) override {
        if (c == 'U')
            in >> unit;
        else
            StringFormat::parseFlag(c, in);
    }
    // The base flags go first, so the text has the same order as the one parsed.
    void writeFlags(KivStringOStream& out) const override {
        StringFormat::writeFlags(out);
        if (unit >= 0) out << 'U' << unit;
    }
};
}  // namespace

// In ".2fZU3" the base reads precision 2 and the form f, Z reaches the base parseFlag and sets bit
// 1, and U takes the 3 as its argument. The flag bits stay at 1 because the subclass keeps its
// value in its own field.
TEST(StringFormat, SubclassesAddFlagsAfterTheBaseFlag) {
    UnitFormat f;
    f.fromString(".2fZU3");
    EXPECT_EQ(f.unit, 3);
    EXPECT_EQ(f.getFlags(), 1u);
    EXPECT_EQ(f.toString(), ".2fZU3");
}
