/*
 * Runs FilterDesign at 48 kHz and judges the five coefficients it writes. Curve tests turn the
 * coefficients into decibels with exactDb and look at the set frequency, DC and Nyquist, or along
 * the log-spaced grid. Where a shape is an exact identity, such as flat or all-pass, the
 * coefficients are compared directly, and where nothing may be written the raw bytes are. The
 * tests share only constant tables and start from a fresh record for each design, so their order
 * does not matter. The last one covers GetFilterName, which is expected to throw for valid and
 * invalid types alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "core/OV4Exception.h"
#include "graphs/dsp/FilterDesign.h"
#include "tests/graphs/dsp/SectionResponse.h"

using namespace Quillmoor;
using dsptest::exactDb;
using dsptest::kFs;

namespace {

// The record starts zeroed, so a type the designer does not handle would leave a zero numerator,
// which exactDb reports as minus infinity instead of a plausible level.
sBiquadCoefs design(float f, float g, float q, eFilterType type) {
    sBiquadCoefs c{};
    FilterDesign(f, g, q, float(kFs), type, &c);
    return c;
}

std::string label(int type, double f, double g, double q) {
    return "type " + std::to_string(type) + " f " + std::to_string(f) + " g " + std::to_string(g) + " q " +
           std::to_string(q);
}

// The top value sits close to Nyquist at 24 kHz, where the bilinear transform warps most and a
// missing prewarp would show clearly.
const float kFrequencies[] = {200.0f, 1000.0f, 5000.0f, 10000.0f, 20000.0f};
// Gains lie on both sides of zero and include exactly ±6 dB, the point at which the ZRN bell
// changes its width. Zero is left to the tests of flat shapes.
const float kGains[] = {-15.0f, -6.0f, -3.5f, 2.0f, 6.0f, 12.0f, 15.0f};

}  // namespace

// --- Peaking and band-pass ---

TEST(FilterDesign, PeakingTypesReachTheirGainAtTheSetFrequencyAndNothingAtDcOrNyquist) {
    const eFilterType types[] = {FT_PEAKING, FT_PEAKING_ZNTA, FT_PEAKING_ZRN, FT_PEAKING_QLPLUS,
                                 FT_PEAKING_TAVEL};
    const float qs[] = {0.5f, 1.0f, 4.0f, 10.0f};
    for (eFilterType type : types)
        for (float f : kFrequencies)
            for (float g : kGains)
                for (float q : qs) {
                    const sBiquadCoefs c = design(f, g, q, type);
                    SCOPED_TRACE(label(type, f, g, q));
                    EXPECT_NEAR(exactDb(c, f), g, 0.005);
                    // At DC z⁻¹ is 1, so the gain is (b0+b1+b2) / (1−c1−c2). At Nyquist z⁻¹ is −1
                    // and it becomes (b0−b1+b2) / (1+c1−c2). A bell needs both quotients to have
                    // magnitude 1.
                    EXPECT_NEAR(exactDb(c, 0.0), 0.0, 0.005);
                    EXPECT_NEAR(exactDb(c, kFs / 2), 0.0, 0.005);
                }
}

TEST(FilterDesign, BandpassReachesItsGainAtTheCentreWhereWarpingIsSmall) {
    struct Case {
        float f, g, q;
    };
    // Centres stop at 2 kHz because the exact match holds only where warping is small; the 10 kHz
    // case below has its own expected value.
    const Case cases[] = {{200, 6, 0.7f}, {200, -12, 4}, {1000, 3, 0.7f}, {1000, 15, 10}, {2000, -6, 2}};
    for (const Case& k : cases) {
        const sBiquadCoefs c = design(k.f, k.g, k.q, FT_BANDPASS);
        EXPECT_NEAR(exactDb(c, k.f), k.g, 0.01) << label(2, k.f, k.g, k.q);
    }
    // Each band edge is warped on its own, so high up the centre falls short of the gain.
    const sBiquadCoefs high = design(10000, 6, 0.7f, FT_BANDPASS);
    // The expected level is 5.74 dB. The narrow tolerance pins the size of the shortfall, so a
    // change to the way the edges are warped fails here even if it brings the centre closer to 6
    // dB.
    EXPECT_NEAR(exactDb(high, 10000), 6 - 0.26, 0.03);
}

// --- Shelves ---

TEST(FilterDesign, ShelvesGiveHalfTheirGainAtTheSetFrequencyAndAllOfItAtTheirEnd) {
    struct Shape {
        eFilterType type;
        // Tells which end carries the gain: DC for a low shelf, Nyquist for a high one. The
        // opposite end must stay at 0 dB.
        bool low;
        float q;
    };
    const Shape shapes[] = {
        {FT_LOW_SHELF_1, true, 1},       {FT_LOW_SHELF_2, true, 0.5f},  {FT_LOW_SHELF_2, true, 1},
        {FT_LOW_SHELF_ZNTA, true, 0.5f}, {FT_LOW_SHELF_ZNTA, true, 10}, {FT_HIGH_SHELF_1, false, 1},
        {FT_HIGH_SHELF_2, false, 0.5f},  {FT_HIGH_SHELF_2, false, 1},   {FT_HIGH_SHELF_ZNTA, false, 0.5f},
        {FT_HIGH_SHELF_ZNTA, false, 10},
    };
    for (const Shape& s : shapes)
        for (float f : kFrequencies)
            for (float g : kGains) {
                const sBiquadCoefs c = design(f, g, s.q, s.type);
                SCOPED_TRACE(label(s.type, f, g, s.q));
                // The set frequency is the midpoint in decibels, not the −3 dB point: a 15 dB
                // shelf reads 7.5 dB here and a −6 dB shelf reads −3 dB.
                EXPECT_NEAR(exactDb(c, f), g / 2, 0.01);
                EXPECT_NEAR(exactDb(c, 0.0), s.low ? g : 0.0, 0.01);
                EXPECT_NEAR(exactDb(c, kFs / 2), s.low ? 0.0 : g, 0.01);
            }
}

// --- Cut and lift ---

TEST(FilterDesign, CutIsTheExactReciprocalOfTheEqualLift) {
    struct Shape {
        eFilterType type;
        float q;
    };
    // FT_PEAKING_TAVEL is absent on purpose, since its cut is not a mirror; it has its own test
    // below.
    const Shape shapes[] = {
        {FT_PEAKING, 0.7f},           {FT_PEAKING, 8},
        {FT_PEAKING_ZNTA, 0.7f},      {FT_PEAKING_ZNTA, 8},
        {FT_LOW_SHELF_1, 1},          {FT_LOW_SHELF_2, 0.6f},
        {FT_LOW_SHELF_ZNTA, 2},       {FT_HIGH_SHELF_1, 1},
        {FT_HIGH_SHELF_2, 0.6f},      {FT_HIGH_SHELF_ZNTA, 2},
        {FT_PEAKING_ZRN, 0.7f},       {FT_PEAKING_ZRN, 8},
        {FT_PEAKING_QLPLUS, 0.7f},    {FT_PEAKING_QLPLUS, 8},
        {FT_LOW_SHELF_QLPLUS, 0.6f},  {FT_LOW_SHELF_QLPLUS, 4},
        {FT_HIGH_SHELF_QLPLUS, 0.6f}, {FT_HIGH_SHELF_QLPLUS, 4},
    };
    const float lifts[] = {3.0f, 6.0f, 9.0f, 15.0f};
    const float centres[] = {200.0f, 2000.0f, 15000.0f};
    for (const Shape& s : shapes)
        for (float f : centres)
            for (float g : lifts) {
                const sBiquadCoefs lift = design(f, g, s.q, s.type);
                const sBiquadCoefs cut = design(f, -g, s.q, s.type);
                SCOPED_TRACE(label(s.type, f, g, s.q));
                // Reciprocal responses multiply to 1, so their decibel values add up to 0 at each
                // frequency. The largest distance of that sum from 0 is the error, taken over the
                // whole curve because a wrong width would not show at the centre.
                double worst = 0;
                for (double x : dsptest::logGrid())
                    worst = std::max(worst, std::fabs(exactDb(lift, x) + exactDb(cut, x)));
                // Float coefficients limit the match beside narrow low-frequency bells to about 0.02 dB.
                EXPECT_LT(worst, 0.02);
            }
}

TEST(FilterDesign, TavelCutIsNotTheMirrorOfItsLift) {
    // Its width law warps differently for a cut; the difference shows high up.
    const sBiquadCoefs lift = design(10000, 15, 1, FT_PEAKING_TAVEL);
    const sBiquadCoefs cut = design(10000, -15, 1, FT_PEAKING_TAVEL);
    double worst = 0;
    for (double x : dsptest::logGrid())
        worst = std::max(worst, std::fabs(exactDb(lift, x) + exactDb(cut, x)));
    // A lower bound: the test fails if the two curves become mirrors, so making this type
    // symmetric is a change of behaviour.
    EXPECT_GT(worst, 0.3);
}

// --- Fixed shapes ---

TEST(FilterDesign, QlPlusShapesAtZeroGainAreFlat) {
    const eFilterType types[] = {FT_PEAKING_QLPLUS, FT_LOW_SHELF_QLPLUS, FT_HIGH_SHELF_QLPLUS};
    const float qs[] = {0.6f, 1.0f, 4.0f, 10.0f};
    for (eFilterType type : types)
        for (float f : kFrequencies)
            for (float q : qs) {
                const sBiquadCoefs c = design(f, 0.0f, q, type);
                SCOPED_TRACE(label(type, f, 0, q));
                // A zero gain can turn a coefficient into 0/0. Checking for that first reports it
                // as a bad coefficient, before the loop would fail on a level that is not a
                // number.
                ASSERT_TRUE(dsptest::allFinite(c));
                for (double x : dsptest::logGrid()) ASSERT_NEAR(exactDb(c, x), 0.0, 1e-3) << x;
            }
    // The bell's numerator is its denominator, not a quotient of zeros.
    const sBiquadCoefs bell = design(1000, 0, 2, FT_PEAKING_QLPLUS);
    // The denominator is 1 − c1·z⁻¹ − c2·z⁻², with the feedback terms stored negated. With b0 = 1,
    // b1 = −c1 and b2 = −c2 the numerator is the same polynomial, so the response is exactly 1 and
    // no tolerance is needed.
    EXPECT_EQ(bell.b0, 1.0f);
    EXPECT_EQ(bell.b1, -bell.c1);
    EXPECT_EQ(bell.b2, -bell.c2);
}

TEST(FilterDesign, QlPlusBellWithAGainTooSmallToMoveItsLevelIsFlat) {
    // In float, 10^(1e-7/20) is about 1 + 1.2e-8, less than half a step above 1, and rounds to 1.
    // The gain is then nonzero while the level equals unity, so a test for zero gain alone does
    // not catch these values.
    const float tiny[] = {1e-7f, -1e-7f, 1e-30f, -0.0f};
    for (float g : tiny) {
        const sBiquadCoefs c = design(1000, g, 2, FT_PEAKING_QLPLUS);
        ASSERT_TRUE(dsptest::allFinite(c)) << g;
        EXPECT_NEAR(exactDb(c, 1000), 0.0, 1e-5) << g;
    }
}

TEST(FilterDesign, AllpassTwoMirrorsItsDenominator) {
    for (float f : kFrequencies) {
        const sBiquadCoefs c = design(f, 9, 1.5f, FT_ALLPASS_2);
        // The numerator is the denominator with its coefficients in reverse order: −c2, −c1, 1
        // against 1, −c1, −c2. That gives magnitude 1 at all frequencies and leaves only a phase
        // shift. The gain of 9 dB passed in must have no effect.
        EXPECT_EQ(c.b0, -c.c2) << f;
        EXPECT_EQ(c.b1, -c.c1) << f;
        EXPECT_EQ(c.b2, 1.0f) << f;
    }
}

TEST(FilterDesign, FlatIgnoresEveryInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Any arithmetic on the NaN inputs would reach the coefficients and fail the equality checks,
    // so these cases show that the flat type is written as constants.
    const sBiquadCoefs cases[] = {design(1000, 12, 1, FT_FLAT), design(nan, nan, 0, FT_FLAT),
                                  design(-5, 1e30f, -1, FT_FLAT)};
    for (const sBiquadCoefs& c : cases) {
        EXPECT_EQ(c.b0, 1.0f);
        EXPECT_EQ(c.b1, 0.0f);
        EXPECT_EQ(c.b2, 0.0f);
        EXPECT_EQ(c.c1, 0.0f);
        EXPECT_EQ(c.c2, 0.0f);
    }
}

TEST(FilterDesign, TypesPastTheLastLeaveTheRecordUntouched) {
    // 24 is the first value past the last type. The two largest become negative when read as
    // signed 32-bit numbers, so an upper bound checked in signed arithmetic would let them
    // through.
    const uint32_t types[] = {24, 25, 1000, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t type : types) {
        sBiquadCoefs c{1.5f, -2.5f, 3.5f, std::numeric_limits<float>::quiet_NaN(), -0.0f};
        sBiquadCoefs before;
        std::memcpy(&before, &c, sizeof c);
        FilterDesign(1000, 6, 1, float(kFs), static_cast<eFilterType>(type), &c);
        // Bytes are compared because NaN never equals itself and −0.0 equals 0.0, so a comparison
        // of floats would fail on the first and miss a change of the second.
        EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0) << type;
    }
}

TEST(FilterDesign, ResonantLowpassIsNotPrewarped) {
    // The analog section peaks at 20·log10(q) = 6.02 dB; unwarped, 1 kHz lands just past the peak.
    const double db = exactDb(design(1000, 0, 2, FT_LOWPASS_RESONANT), 1000);
    EXPECT_NEAR(db, 6.01, 0.005);
    // A prewarped section would read exactly 20·log10(2) at 1 kHz, so the strict comparison tells
    // the two designs apart.
    EXPECT_LT(db, 20 * std::log10(2.0));
}

TEST(FilterDesign, ZrnBellNarrowsInOneStepAtPlusAndMinusSixDecibels) {
    // An octave off the centre, the level moves little with the gain except across ±6 dB.
    const auto octaveUp = [](float g) { return exactDb(design(1000, g, 1, FT_PEAKING_ZRN), 2000); };
    EXPECT_NEAR(octaveUp(5.999f), octaveUp(5.998f), 0.01);
    // The step belongs to the value 6.0 itself: 5.999 still gets the wide bell. A narrower boost
    // has less gain an octave away.
    EXPECT_GT(octaveUp(5.999f) - octaveUp(6.0f), 0.5);
    EXPECT_NEAR(octaveUp(-5.999f), octaveUp(-5.998f), 0.01);
    // For a cut the order reverses, because the narrower bell at −6.0 is less negative at 2 kHz
    // than the wide one at −5.999.
    EXPECT_GT(octaveUp(-6.0f) - octaveUp(-5.999f), 0.5);
}

// --- Names ---

TEST(FilterDesign, GetFilterNameRaisesThePlaceholderError) {
    const uint32_t types[] = {0, 12, 19, 23, 24, 0xFFFFFFFFu};
    for (uint32_t type : types) {
        try {
            GetFilterName(static_cast<eFilterType>(type));
            // Reached only if the call returns. An exception of another type is not caught here
            // and fails the test through the framework.
            ADD_FAILURE() << "no exception for " << type;
        } catch (const OV4::OV4Exception& e) {
            EXPECT_STREQ(e.what(), "Dummy Quillmoor code called") << type;
        }
    }
}
