/*
 * Follows a band from its table row to its level on the curve. A test sets config and a row,
 * prep() turns that row into the one section held in coefs, and gainForFreq() reads its level in
 * decibels from there, so prep() has to run first unless the test fills coefs by hand. Designs are
 * compared bit for bit with a direct FilterDesign call, levels with the exact response of the same
 * coefficients. The remaining cases cover rows that must come out flat and powers that are zero or
 * not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "graphs/dsp/CurveCalculator.h"
#include "graphs/dsp/FilterDesign.h"
#include "tests/graphs/dsp/SectionResponse.h"

using namespace Quillmoor;
using dsptest::exactDb;

namespace {

// Differs from kSlope so that the bitwise comparison can tell which of the two widths prep() used.
constexpr double kQ = 1.5;
constexpr double kSlope = 0.8;  // QL+ shelves need a slope above about 0.5617

void setRow(CurveCalculator& calc, int row, int type, double frequency, double gain, double q = kQ,
            double slope = kSlope) {
    CurveCalculator::BandRow& band = calc.bandRows[row];
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    band.slope = slope;
}

// Narrows to float and designs at 48 kHz; the inputs must round just as they do in prep(), or the
// coefficients would differ in their last bits.
sBiquadCoefs designed(double f, double g, double width, eFilterType type) {
    sBiquadCoefs c{};
    FilterDesign(float(f), float(g), float(width), 48000.0f, type, &c);
    return c;
}

// Stricter than ==: 0 and -0 count as different, while NaNs with the same bits count as equal.
bool sameBits(const sBiquadCoefs& a, const sBiquadCoefs& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool isFlat(const sBiquadCoefs& c) {
    return sameBits(c, sBiquadCoefs{1, 0, 0, 0, 0});
}

}  // namespace

// --- Type map ---

TEST(CurveCalculator, PrepDesignsTheFamilyShapeFromQForABellAndFromSlopeForAShelf) {
    struct Case {
        int config;
        int type;
        eFilterType expected;
    };
    // Configs 0 to 2 choose a family, in which 0 is a bell, 1 a low shelf and 2 a high shelf. Any
    // other config tried here gives the ZRN bell whatever the band type.
    const Case cases[] = {
        {0, 0, FT_PEAKING_TAVEL},  {0, 1, FT_LOW_SHELF_ZNTA},   {0, 2, FT_HIGH_SHELF_ZNTA},
        {1, 0, FT_PEAKING_ZNTA},   {1, 1, FT_LOW_SHELF_ZNTA},   {1, 2, FT_HIGH_SHELF_ZNTA},
        {2, 0, FT_PEAKING_QLPLUS}, {2, 1, FT_LOW_SHELF_QLPLUS}, {2, 2, FT_HIGH_SHELF_QLPLUS},
        {3, 0, FT_PEAKING_ZRN},    {3, 1, FT_PEAKING_ZRN},      {3, 2, FT_PEAKING_ZRN},
        {3, 7, FT_PEAKING_ZRN},    {5, 1, FT_PEAKING_ZRN},      {5, -1, FT_PEAKING_ZRN},
        {-1, 0, FT_PEAKING_ZRN},   {-1, 2, FT_PEAKING_ZRN},
    };
    for (const Case& k : cases) {
        CurveCalculator calc;
        calc.config = k.config;
        setRow(calc, 3, k.type, 2500.0, 7.5);
        calc.prep(3);
        // The width follows the band type, not the shape designed: config 3 with type 1 is a ZRN
        // bell whose width is the slope, 0.8.
        const double width = k.type == 0 ? kQ : kSlope;
        EXPECT_TRUE(sameBits(calc.coefs, designed(2500.0, 7.5, width, k.expected)))
            << "config " << k.config << " band type " << k.type;
    }
}

TEST(CurveCalculator, BandTypeOutsideTheFamilyIsFlatNotThePreviousBand) {
    // The last value is the smallest int, written as a difference because 2147483648 does not fit
    // an int literal.
    const int strays[] = {3, 17, -1, -2147483647 - 1};
    for (int config = 0; config <= 2; ++config)
        for (int stray : strays) {
            CurveCalculator calc;
            calc.config = config;
            setRow(calc, 0, 0, 1000.0, 12.0);
            setRow(calc, 1, stray, 1000.0, 12.0);
            // Leaves a 12 dB bell in coefs, so a prep(1) that changed nothing would show.
            calc.prep(0);
            calc.prep(1);
            EXPECT_TRUE(isFlat(calc.coefs)) << "config " << config << " band type " << stray;
        }
}

TEST(CurveCalculator, ZeroWidthBandIsFlatUnderEveryConfig) {
    const int configs[] = {0, 1, 2, 3, -1};
    for (int config : configs)
        for (int type = 0; type <= 2; ++type) {
            CurveCalculator calc;
            calc.config = config;
            // Only the width the shape reads is 0; the other stays valid.
            setRow(calc, 0, type, 1000.0, 12.0, type == 0 ? 0.0 : kQ, type == 0 ? kSlope : 0.0);
            calc.prep(0);
            SCOPED_TRACE("config " + std::to_string(config) + " band type " + std::to_string(type));
            for (double f : dsptest::logGrid()) ASSERT_EQ(calc.gainForFreq(float(f)), 0.0f) << f;

            // The width the shape does not read does not switch it off.
            setRow(calc, 0, type, 1000.0, 12.0, type == 0 ? kQ : 0.0, type == 0 ? 0.0 : kSlope);
            calc.prep(0);
            EXPECT_GT(std::fabs(calc.gainForFreq(1000.0f)), 1.0f);
        }
}

TEST(CurveCalculator, RowOutsideTheTableIsFlat) {
    CurveCalculator calc;
    calc.config = 3;
    setRow(calc, 0, 0, 1000.0, 12.0);
    const int rows[] = {-1, CurveCalculator::kRowCount, 1000};
    for (int row : rows) {
        // Repeated for each row: after the first flat result, coefs would already be flat and the
        // later rows would prove nothing.
        calc.prep(0);
        calc.prep(row);
        EXPECT_TRUE(isFlat(calc.coefs)) << row;
    }
}

// --- Curve ---

TEST(CurveCalculator, GainForFreqMatchesTheExactResponseOnTheCurveGrid) {
    struct Band {
        int config;
        int type;
        double f, g, q, slope;
    };
    const Band bands[] = {
        {0, 0, 200, 12, 4, kSlope},   {0, 0, 9000, -15, 0.5, kSlope}, {0, 1, 150, -9, kQ, 2},
        {0, 2, 6000, 15, kQ, 0.5},    {1, 0, 1000, 6, 10, kSlope},    {1, 0, 18000, -4, 1, kSlope},
        {2, 0, 3000, -12, 2, kSlope}, {2, 0, 400, 15, 8, kSlope},     {2, 1, 250, 10, kQ, 1},
        {2, 2, 8000, -15, kQ, 3},     {3, 0, 900, 15, 10, kSlope},    {3, 0, 4500, -8, 0.7, kSlope},
        {3, 0, 20000, 3, 2, kSlope},
    };
    for (const Band& b : bands) {
        CurveCalculator calc;
        calc.config = b.config;
        setRow(calc, 5, b.type, b.f, b.g, b.q, b.slope);
        calc.prep(5);
        // Has to come before the loop: a NaN error fails error > worst, so worst would stay 0 and
        // the test would pass.
        ASSERT_TRUE(dsptest::allFinite(calc.coefs));
        double worst = 0.0, worstAt = 0.0;
        for (double f : dsptest::logGrid()) {
            const double error = std::fabs(calc.gainForFreq(float(f)) - exactDb(calc.coefs, f));
            if (error > worst) worst = error, worstAt = f;
        }
        // Two fast logs, each off by up to 0.0014, give at most 10 x 0.30103 x 0.0028 = 0.0084 dB,
        // which leaves a little for float rounding.
        EXPECT_LT(worst, 0.01) << "config " << b.config << " band type " << b.type << " f " << b.f
                               << ": worst at " << worstAt << " Hz";
    }
}

TEST(CurveCalculator, FlatSectionGivesExactlyZeroDecibels) {
    CurveCalculator calc;
    calc.coefs = {1, 0, 0, 0, 0};
    // Both powers are 1 here, so the same approximate log is subtracted from itself and the result
    // is exactly 0, even if fastLog2(1) is not.
    for (double f : dsptest::logGrid()) ASSERT_EQ(calc.gainForFreq(float(f)), 0.0f) << f;
    EXPECT_EQ(calc.gainForFreq(0.0f), 0.0f);
    EXPECT_EQ(calc.gainForFreq(24000.0f), 0.0f);
}

TEST(CurveCalculator, TwelveDecibelBellAtOneKilohertzReadsTwelveThere) {
    for (int config = 0; config <= 3; ++config) {
        CurveCalculator calc;
        calc.config = config;
        setRow(calc, 0, 0, 1000.0, 12.0, 1.0);
        calc.prep(0);
        EXPECT_NEAR(calc.gainForFreq(1000.0f), 12.0f, 0.01f) << "config " << config;
    }
}

// --- Fast log and non-finite powers ---

TEST(CurveCalculator, FastLogStaysWithinItsErrorAndMapsZeroToAFiniteFloor) {
    // The value for 0 alone, not a lower limit: in the loop below 1e-30 has to read about -99.66.
    EXPECT_NEAR(CurveCalculator::fastLog2(0.0f), -32.9987f, 1e-4f);
    for (double x = 1e-30; x < 1e30; x *= 1.37) {
        const float xf = float(x);
        ASSERT_NEAR(CurveCalculator::fastLog2(xf), std::log2(double(xf)), 0.0014) << xf;
    }
}

TEST(CurveCalculator, ZeroPowerGivesAFiniteVeryLowLevel) {
    CurveCalculator calc;
    calc.coefs = {0, 0, 0, 0, 0};
    const float db = calc.gainForFreq(1000.0f);
    EXPECT_TRUE(std::isfinite(db));
    // Only the upper power is 0; the lower one is 1. The level is therefore about 3.0103 x
    // -32.9987 = -99.3 dB.
    EXPECT_NEAR(db, 10 * 0.30103 * (-32.9987 - CurveCalculator::fastLog2(1.0f)), 0.01);
}

TEST(CurveCalculator, NonFinitePowersGiveANonFiniteLevel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(CurveCalculator::fastLog2(nan)));
    EXPECT_EQ(CurveCalculator::fastLog2(inf), inf);

    // NaN and infinity are placed in the upper power (b0) and the lower one (c1, c2). The last
    // section is finite itself, but 1e30 squared is beyond the float range and overflows.
    const sBiquadCoefs sections[] = {
        {nan, 0, 0, 0, 0},  {1, 0, 0, nan, 0},           {inf, 0, 0, 0, 0},
        {1, 0, 0, 0, -inf}, {1e30f, 1e30f, 1e30f, 0, 0},
    };
    for (const sBiquadCoefs& c : sections) {
        CurveCalculator calc;
        calc.coefs = c;
        EXPECT_FALSE(std::isfinite(calc.gainForFreq(1000.0f))) << c.b0 << " " << c.c1 << " " << c.c2;
    }

    // A QL+ shelf with a slope below its domain designs NaN; the curve must not hide it.
    CurveCalculator calc;
    calc.config = 2;
    // Unlike a zero width or a stray band type, this slope is not turned into a flat section.
    setRow(calc, 0, 1, 1000.0, 6.0, kQ, 0.3);
    calc.prep(0);
    EXPECT_FALSE(std::isfinite(calc.gainForFreq(1000.0f)));
}
