/*
 * Checks the numeric side of a law: values to units and back, range checks with out values,
 * positions between 0 and 1, and steps. Conversion back from units rounds or truncates by type and
 * clamps to the law's range, and steps build on it by adding whole units. Positions and range
 * checks use the narrower range a caller passes in. A step does not place a value on an out value;
 * the range check that follows does, so callers run the two in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/laws/UnitsFormatters.h"
#include "tests/model/laws/LawTestHelpers.h"

using namespace OV4;
using lawtest::law;
using lawtest::outValue;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// --- Units ---

TEST(ValueMapping, IntegerLawsRoundHalfAwayFromZeroAndClampToTheRange) {
    ControlLaw<int> l = law<int>(-100, 100);
    struct Case {
        double units;
        int value;
    };
    // Halves go away from zero on both sides: -2.5 gives -3, where adding a half and rounding down
    // would give -2.
    const Case cases[] = {{2.5, 3}, {-2.5, -3}, {100.0, 100}, {100.2, 100}, {-1000.0, -100}, {0.4, 0}};
    for (const auto& c : cases) EXPECT_EQ(l.fromUnits(c.units), c.value) << c.units;
}

TEST(ValueMapping, ErrorLawsTruncateWhereUnsignedLawsRound) {
    // KivError cuts 2.7 to 2, while the unsigned int beside it rounds to 3, so the two cannot
    // share one conversion.
    EXPECT_EQ(law<KivError>(KivError{0}, KivError{100}).fromUnits(2.7).value, 2u);
    EXPECT_EQ(law<unsigned int>(0u, 100u).fromUnits(2.7), 3u);
    EXPECT_EQ(law<unsigned char>(0, 255).fromUnits(127.5), 128);
}

TEST(ValueMapping, TypedValuesOfAnotherTypeHaveNoUnits) {
    ControlLaw<float> l = law<float>(-10.0f, 10.0f);
    // An int value in a float law is not converted; it simply counts as 0 units.
    EXPECT_EQ(l.toUnits(KivValue(5)), 0.0);
    EXPECT_EQ(l.toUnits(KivValue(5.0f)), 5.0);
    // 99 lies above the range, so the value comes back as the maximum, in the law's own type.
    KivValue v = l.getKivValueFromUnits(99.0);
    EXPECT_EQ(v.getKivDataType(), KIV_FLOAT32);
    EXPECT_EQ(v.get<float>(), 10.0f);
}

TEST(ValueMapping, LinearMappingPutsMinAndMaxOnTheGivenUnits) {
    ControlLaw<int> l = law<int>(0, 100);
    // The slope is the span of units over the span of values, (0 - -60) / (100 - 0) = 0.6, and the
    // offset puts 0 on -60. So 50 gives 0.6 * 50 - 60 = -30.
    l.setLinearMapping(-60.0, 0.0);
    EXPECT_DOUBLE_EQ(l.getM(), 0.6);
    EXPECT_DOUBLE_EQ(l.getC(), -60.0);
    EXPECT_DOUBLE_EQ(l.toUnits(50), -30.0);
    EXPECT_EQ(l.fromUnits(-30.0), 50);
    EXPECT_EQ(l.fromUnits(-61.0), 0);
    EXPECT_EQ(l.fromUnits(1.0), 100);
    EXPECT_DOUBLE_EQ(l.getMinUnits(), -60.0);
    EXPECT_DOUBLE_EQ(l.getMaxUnits(), 0.0);
}

TEST(ValueMapping, LinearMappingOfAnEmptyOrUnboundedRangeKeepsTheMapping) {
    ControlLaw<KivString> text = law<KivString>("a", "z");
    ControlLaw<KivUnits> units = law<KivUnits>(KivUnits{0.0}, KivUnits{0.0});
    ControlLaw<KivError> error = law<KivError>(KivError{0}, KivError{0});
    ControlLaw<KivBlock> block = law<KivBlock>(KivBlock(), KivBlock());
    // The width of 3.4e308 is more than a double can hold and becomes infinite, so no slope can be
    // formed. The other laws here have no width, which would mean dividing by zero. In both cases
    // the old slope 1 and offset 0 stay.
    ControlLaw<double> wide = law<double>(-1.7e308, 1.7e308);
    ControlLawBase* laws[] = {&text, &units, &error, &block, &wide};
    for (ControlLawBase* l : laws) {
        l->setLinearMapping(-60.0, 0.0);
        EXPECT_EQ(l->getM(), 1.0) << l->getKivDataType();
        EXPECT_EQ(l->getC(), 0.0) << l->getKivDataType();
    }
    EXPECT_EQ(units.fromUnits(0.0).value, 0.0);
}

TEST(ValueMapping, AFlatMappingGivesMinAtItsOffset) {
    ControlLaw<int> l = law<int>(0, 100);
    // With slope 0 the way back would divide by zero. The offset itself and anything below it give
    // the minimum, anything above it the maximum.
    l.setLinearMappingMC(0.0, 5.0);
    EXPECT_EQ(l.fromUnits(5.0), 0);
    EXPECT_EQ(l.fromUnits(4.0), 0);
    EXPECT_EQ(l.fromUnits(6.0), 100);
    ControlLaw<float> f = law<float>(1.0f, 2.0f);
    f.setLinearMappingMC(0.0, 5.0);
    EXPECT_EQ(f.fromUnits(5.0), 1.0f);
}

TEST(ValueMapping, ALawWithMinEqualToMaxGivesThatValueEverywhere) {
    ControlLaw<int> l = law<int>(7, 7);
    for (double x : {-1e9, 0.0, 7.0, 7.4, 1e9}) EXPECT_EQ(l.fromUnits(x), 7) << x;
    // A range without width has no fraction to compute, so the position is 0 and not a division by
    // zero.
    EXPECT_EQ(l.toNormalized(7, 0, 100), 0.0);
    // The current value 3 is not used, because a numerical law always takes its result from the
    // position.
    EXPECT_EQ(l.fromNormalized(0.7, 0, 100, 3), 7);
}

TEST(ValueMapping, SixtyFourBitAndTextLawsMapThroughADoubleOnly) {
    ControlLaw<long long> big = law<long long>(-1000, 1000);
    EXPECT_EQ(big.fromUnits(12.5), 13);
    EXPECT_EQ(big.fromUnits(5000.0), 1000);
    ControlLaw<KivString> text = law<KivString>("min", "max");
    // Text has no scale of its own, so the sign of the units decides: below zero the minimum,
    // above it the maximum, and at zero an empty text.
    EXPECT_EQ(text.fromUnits(-1.0), "min");
    EXPECT_EQ(text.fromUnits(1.0), "max");
    EXPECT_EQ(text.fromUnits(0.0), "");
}

// --- Range check ---

TEST(ValueMapping, RangeCheckMovesOntoTheBoundOrTheOutValueInUse) {
    ControlLaw<int> withOut = law<int>(-100, 100, outValue(-101, "Off"), outValue(101, "Max"));
    ControlLaw<int> plain = law<int>(-100, 100);
    struct Case {
        const char* label;
        ControlLaw<int> const& l;
        int lower, upper;
        bool useMin, useMax;
        int in;
        bool changed;
        int out;
    };
    // A flag has an effect only when the law has that out value. A value already on the out value
    // is left there and reported unchanged, so repeating the check is harmless. When lower is
    // above upper, the upper bound is applied last and wins: 5 in 10..0 ends on 0, or on the upper
    // out value 101 when its flag is set.
    const Case cases[] = {
        {"at lower, flag and out value", withOut, -50, 50, true, false, -50, true, -101},
        {"at lower, no flag", withOut, -50, 50, false, false, -50, false, -50},
        {"at lower, flag but no out value", plain, -50, 50, true, false, -50, false, -50},
        {"below lower, no flag", withOut, -50, 50, false, false, -70, true, -50},
        {"on the out value, flag", withOut, -50, 50, true, false, -101, false, -101},
        {"on the out value, no flag", withOut, -50, 50, false, false, -101, true, -50},
        {"strictly inside", withOut, -50, 50, true, true, 3, false, 3},
        {"at upper, flag", withOut, -50, 50, true, true, 50, true, 101},
        {"lower above upper", plain, 10, 0, false, false, 5, true, 0},
        {"lower above upper, upper out value", withOut, 10, 0, true, true, 5, true, 101},
    };
    for (const auto& c : cases) {
        // The check works in place, so each case runs on a copy of its input.
        int v = c.in;
        EXPECT_EQ(c.l.rangeCheckValue(c.lower, c.upper, c.useMin, c.useMax, v), c.changed) << c.label;
        EXPECT_EQ(v, c.out) << c.label;
    }
}

TEST(ValueMapping, RangeCheckKeepsNaNAndLeavesNonNumericalTypesAlone) {
    ControlLaw<float> f = law<float>(-1.0f, 1.0f);
    float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is neither below nor above a bound, so it is kept and reported as unchanged.
    EXPECT_FALSE(f.rangeCheckValue(-1.0f, 1.0f, false, false, nan));
    EXPECT_TRUE(std::isnan(nan));

    ControlLaw<long long> big = law<long long>(0, 10);
    long long v = 1000;
    // 1000 is far outside 0..10, but a 64-bit law is not numerical, so no bound is applied.
    EXPECT_FALSE(big.rangeCheckValue(0, 10, false, false, v));
    EXPECT_EQ(v, 1000);
    ControlLaw<KivString> text = law<KivString>("b", "c");
    KivString s = "a";
    EXPECT_FALSE(text.rangeCheckValue("b", "c", false, false, s));
    EXPECT_EQ(s, "a");
}

TEST(ValueMapping, RangeCheckComparesUnsignedAndHeldNumbersInTheirOwnOrder) {
    ControlLaw<unsigned int> u = law<unsigned int>(0u, 4000000000u);
    // Read as a signed 32-bit number this would be negative and be moved up to 0, so the
    // comparison has to be unsigned.
    unsigned int big = 3000000000u;
    EXPECT_FALSE(u.rangeCheckValue(0u, 4000000000u, false, false, big));
    ControlLaw<KivPercent> p = law<KivPercent>(KivPercent{0.0}, KivPercent{100.0});
    KivPercent over{150.0};
    EXPECT_TRUE(p.rangeCheckValue(KivPercent{0.0}, KivPercent{100.0}, false, false, over));
    EXPECT_EQ(over.value, 100.0);
}

// --- Positions ---

TEST(ValueMapping, PositionsAreTakenWithinTheCallersRangeClampedIntoTheLaws) {
    ControlLaw<float> l = law<float>(-200.0f, 200.0f);
    // (-20 + 60) / 80 = 0.5.
    EXPECT_DOUBLE_EQ(l.toNormalized(-20.0f, -60.0f, 20.0f), 0.5);
    // Going to a position does not clamp: (-100 + 60) / 80 = -0.5. Coming back does, as the
    // positions 1.5 and -0.5 below show.
    EXPECT_DOUBLE_EQ(l.toNormalized(-100.0f, -60.0f, 20.0f), -0.5);
    EXPECT_EQ(l.fromNormalized(0.25, -60.0f, 20.0f, 0.0f), -40.0f);
    EXPECT_EQ(l.fromNormalized(1.5, -60.0f, 20.0f, 0.0f), 20.0f);
    EXPECT_EQ(l.fromNormalized(-0.5, -60.0f, 20.0f, 0.0f), -60.0f);
    // The caller's -300 is first raised to the law's minimum, so position 0 means -200.
    EXPECT_EQ(l.fromNormalized(0.0, -300.0f, 0.0f, 0.0f), -200.0f);
    EXPECT_EQ(l.toNormalized(5.0f, 10.0f, 10.0f), 0.0);
}

TEST(ValueMapping, OutValuesSitAtPositionsZeroAndOne) {
    ControlLaw<float> l = law<float>(-200.0f, 200.0f, outValue(-201.0f, "Off"), outValue(201.0f, "Max"));
    // By plain arithmetic this would be (-201 + 60) / 80 = -1.7625; the out value is recognised
    // first and sits at 0.
    EXPECT_EQ(l.toNormalized(-201.0f, -60.0f, 20.0f), 0.0);
    EXPECT_EQ(l.toNormalized(201.0f, -60.0f, 20.0f), 1.0);
    EXPECT_EQ(l.fromNormalized(-0.5, -60.0f, 20.0f, 0.0f), -201.0f);
    EXPECT_EQ(l.fromNormalized(1.0, -60.0f, 20.0f, 0.0f), 201.0f);
    ControlLaw<float> same = law<float>(-200.0f, 200.0f, outValue(-201.0f, "A"), outValue(-201.0f, "B"));
    // Both out values are -201 here, and the lower one is looked at first.
    EXPECT_EQ(same.toNormalized(-201.0f, -60.0f, 20.0f), 0.0);
}

TEST(ValueMapping, NonNumericalLawsHavePositionZeroAndKeepTheCurrentValue) {
    ControlLaw<long long> big = law<long long>(0, 100);
    EXPECT_EQ(big.toNormalized(50, 0, 100), 0.0);
    // No position can be turned into such a value, so the current one, 42, is handed back.
    EXPECT_EQ(big.fromNormalized(0.5, 0, 100, 42), 42);
    ControlLaw<KivString> text = law<KivString>("", "");
    EXPECT_EQ(text.fromNormalized(0.5, "", "", "now"), "now");
}

TEST(ValueMapping, TheLogLawPositionsByTheLogarithmOfUnits) {
    LogControlLaw<float> log(UnitsFormatter(), 0.0f, 96000.0f, OutValue<float>(), OutValue<float>());
    // Halfway on a logarithmic scale is the geometric mean, the square root of 20 * 20000, about
    // 632.46. The linear law below gives the arithmetic mean, 10010.
    EXPECT_EQ(log.fromNormalized(0.5, 20.0f, 20000.0f, 0.0f), 632.4555054f);
    EXPECT_NEAR(log.fromNormalized(0.25, 20.0f, 20000.0f, 0.0f), 112.4683, 1e-3);
    // 1000 is 50 times the lower end and the whole range spans a factor of 1000: log(50) /
    // log(1000) = 0.566.
    EXPECT_NEAR(log.toNormalized(1000.0f, 20.0f, 20000.0f), 0.566323, 1e-6);
    EXPECT_EQ(log.toNormalized(500.0f, 500.0f, 500.0f), 0.0);
    ControlLaw<float> linear = law<float>(0.0f, 96000.0f);
    EXPECT_EQ(linear.fromNormalized(0.5, 20.0f, 20000.0f, 0.0f), 10010.0f);
}

// A logarithm needs positive units, so a range starting at 0 is handled linearly, and so is a
// value of 0 inside a positive range.
TEST(ValueMapping, TheLogLawFallsBackToLinearWhereThereIsNoLogarithm) {
    LogControlLaw<float> log(hzFormatter, 0.0f, 96000.0f, OutValue<float>(), OutValue<float>());
    ControlLaw<float> linear = law<float>(0.0f, 96000.0f);
    for (double x : {0.0, 0.25, 0.5, 1.0}) {
        float v = log.fromNormalized(x, 0.0f, 96000.0f, 0.0f);
        EXPECT_TRUE(std::isfinite(v)) << x;
        EXPECT_EQ(v, linear.fromNormalized(x, 0.0f, 96000.0f, 0.0f)) << x;
    }
    EXPECT_EQ(log.toNormalized(48000.0f, 0.0f, 96000.0f), 0.5);
    EXPECT_DOUBLE_EQ(log.toNormalized(0.0f, 20.0f, 20000.0f), linear.toNormalized(0.0f, 20.0f, 20000.0f));
    // The law starts at 0, so -100..100 shrinks to 0..100 before the fallback, and its middle is
    // 50 and not 0.
    EXPECT_EQ(log.fromNormalized(0.5, -100.0f, 100.0f, 0.0f), 50.0f);
}

// --- Steps ---

TEST(ValueMapping, StepsMoveByWholeUnitsWithinTheLawsOwnRange) {
    ControlLaw<float> f = law<float>(-10.0f, 10.0f);
    float v = 2.5f;
    // The range passed in, -1..1, does not hold the step back: 2.5 + 3 gives 5.5. The law's own
    // maximum of 10 stops the next one.
    f.step(3, -1.0f, 1.0f, false, false, v);
    EXPECT_EQ(v, 5.5f);
    f.step(100, -1.0f, 1.0f, false, false, v);
    EXPECT_EQ(v, 10.0f);

    ControlLaw<int> half = law<int>(0, 100);
    half.setLinearMappingMC(0.5, 0.0);
    int i = 10;
    // The step is taken in units: 10 is 5 units, one more makes 6, and 6 / 0.5 is 12.
    half.step(1, 0, 100, false, false, i);
    EXPECT_EQ(i, 12);

    ControlLaw<KivString> text = law<KivString>("lo", "hi");
    struct Case {
        int n;
        const char* out;
    };
    // Text counts as 0 units, so the step count alone decides the outcome and the old "mid" is
    // lost even for a step of 0.
    for (const Case& c : {Case{-2, "lo"}, Case{3, "hi"}, Case{0, ""}}) {
        KivString s = "mid";
        text.step(c.n, "", "", false, false, s);
        EXPECT_EQ(s, c.out) << c.n;
    }
}

TEST(ValueMapping, AStepOntoTheLowerBoundEndsOnTheOutValueOnceRangeChecked) {
    ControlLaw<int> l = law<int>(0, 100, outValue(-10, "Off"));
    int v = 13;
    // 13 - 3 lands exactly on the caller's lower bound. The step leaves the plain 10 there, and
    // the check after it swaps in the out value -10.
    l.step(-3, 10, 100, true, false, v);
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(l.rangeCheckValue(10, 100, true, false, v));
    EXPECT_EQ(v, -10);

    // Up from the out value: still below the law's range, so min, which the check puts back.
    l.step(1, 0, 100, true, false, v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(l.rangeCheckValue(0, 100, true, false, v));
    EXPECT_EQ(v, -10);
}

TEST(ValueMapping, NaNUnitsGiveNoNumberButNeverFault) {
    ControlLaw<int> l = law<int>(-100, 100);
    // Converting NaN to an integer is undefined in C++, so it has to be caught first. The result
    // is 0, which is not the minimum of this law.
    EXPECT_EQ(l.fromUnits(kNaN), 0);
    ControlLaw<unsigned char> u = law<unsigned char>(0, 255);
    EXPECT_EQ(u.fromUnits(kNaN), 0);
}
