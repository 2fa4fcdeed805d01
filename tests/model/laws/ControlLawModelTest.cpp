/*
 * Checks a control law as an object: what a newly built one holds, how its mapping, enums, scale
 * marks, out values and validator change it, and which type code and numerical flag go with its
 * value type. Laws come from the shared law and outValue helpers, so a test spells out just the
 * range and out values it cares about. Two local templates repeat one check across the value
 * types, called once per type by the tests near the middle. The tests share no objects, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/values/KivConversion.h"
#include "model/laws/ControlLawTraits.h"
#include "model/laws/TypeRange.h"
#include "tests/model/laws/LawTestHelpers.h"

using namespace OV4;
using lawtest::law;
using lawtest::outValue;

namespace {

// Takes the ends from TypeRange instead of literals, so one body serves numbers, text, blocks and
// the held number types alike.
template <class T>
KivDataType codeOfFullRangeLaw() {
    return law<T>(TypeRange<T>::min(), TypeRange<T>::max()).getKivDataType();
}

// Holds the compile-time trait and the value layer's own function to the same expected answer. If
// one of them is changed without the other, one of the two lines fails.
template <class T>
void expectNumericalAgreesWithTheValueLayer(bool expected) {
    EXPECT_EQ(ControlLawTraits<T>::numerical, expected);
    EXPECT_EQ(isNumericalType(T()), expected);
}

}  // namespace

TEST(ControlLawModel, ANewLawHasTheIdentityMappingNoEnumsNoMarksAndTheDefaultFormat) {
    ControlLaw<float> l = law<float>(-10.0f, 30.0f);
    EXPECT_EQ(l.getM(), 1.0);
    EXPECT_EQ(l.getC(), 0.0);
    EXPECT_FALSE(l.areEnumsSet());
    EXPECT_TRUE(l.getEnums().empty());
    EXPECT_TRUE(l.getSuggestedScaleMarks().empty());
    // 0x20001 is the U bit 0x20000 plus the Z bit 0x1, the two letters in the text form checked
    // below.
    EXPECT_EQ(l.getFormat().getFlags(), 0x20001u);
    EXPECT_EQ(l.getFormat().getScale(), UnitsFormatter::UNITS_AUTOMATIC);
    EXPECT_EQ(l.getFormat().toString(), ".6fZU[A]");
    EXPECT_EQ(l.getMinUnits(), -10.0);
    EXPECT_EQ(l.getMaxUnits(), 30.0);
}

TEST(ControlLawModel, UnitsOfTheRangeFollowTheMapping) {
    ControlLaw<int> l = law<int>(-5, 7);
    l.setLinearMappingMC(2.0, 1.0);
    // Units are m times the value plus c: 2 * -5 + 1 = -9 at the lower end and 2 * 7 + 1 = 15 at
    // the upper.
    EXPECT_EQ(l.getMinUnits(), -9.0);
    EXPECT_EQ(l.getMaxUnits(), 15.0);
    ControlLaw<KivString> text = law<KivString>("a", "b");
    text.setLinearMappingMC(3.0, 4.0);
    // Text has no number to scale, so it counts as 0 and the offset alone is left: 3 * 0 + 4 = 4
    // at both ends.
    EXPECT_EQ(text.getMinUnits(), 4.0);
    EXPECT_EQ(text.getMaxUnits(), 4.0);
}

TEST(ControlLawModel, EnumsCountAsSetOnceAddedOrSetEvenWhenEmpty) {
    ControlLaw<int> l = law<int>(0, 3);
    l.setEnums({});
    // Set and non-empty are separate states: an empty list that was set still counts, so
    // areEnumsSet cannot be replaced by a test for texts.
    EXPECT_TRUE(l.areEnumsSet());
    EXPECT_TRUE(l.getEnums().empty());
    l.addEnum("A");
    // Replaces the whole list, so the "A" added before is gone, while the "z" added afterwards
    // goes to the end.
    l.setEnums({"x", "y"});
    l.addEnum("z");
    EXPECT_EQ(l.getEnums(), (std::vector<KivString>{"x", "y", "z"}));
}

TEST(ControlLawModel, DefaultOutValuesAreUnusedWhateverTheirLabel) {
    OutValue<float> unused;
    // Filling in a label and a value does not put an out value in use; its used flag does, and
    // that is still at its default here. The outValue helper sets the flag, which is why the
    // second law has a lower out value.
    unused.label = "Off";
    unused.value = -81.0f;
    ControlLaw<float> l = law<float>(-80.0f, 10.0f, unused, unused);
    EXPECT_FALSE(l.hasMinOut());
    EXPECT_FALSE(l.hasMaxOut());
    ControlLaw<float> used = law<float>(-80.0f, 10.0f, outValue(-81.0f, "Off"));
    EXPECT_TRUE(used.hasMinOut());
    EXPECT_FALSE(used.hasMaxOut());
    EXPECT_EQ(used.getMinOutValue().label, "Off");
    EXPECT_EQ(used.getMinOutValue().value, -81.0f);
}

TEST(ControlLawModel, RangeCheckNormalizedClampsIntoZeroToOne) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {{-0.5, 0.0}, {1.5, 1.0}, {0.25, 0.25}, {0.0, 0.0}, {1.0, 1.0}, {-1e300, 0.0}};
    for (const auto& c : cases) EXPECT_EQ(ControlLawBase::rangeCheckNormalized(c.in), c.out) << c.in;
    // NaN compares false with both bounds, so it has to come back as NaN and not turn into 0 or 1.
    EXPECT_TRUE(std::isnan(ControlLawBase::rangeCheckNormalized(std::nan(""))));
}

TEST(ControlLawModel, EveryValueTypeReportsItsOwnCodeWhateverItsRange) {
    EXPECT_EQ(codeOfFullRangeLaw<signed char>(), KIV_BYTE);
    EXPECT_EQ(codeOfFullRangeLaw<unsigned char>(), KIV_UBYTE);
    EXPECT_EQ(codeOfFullRangeLaw<short>(), KIV_WORD);
    EXPECT_EQ(codeOfFullRangeLaw<unsigned short>(), KIV_UWORD);
    EXPECT_EQ(codeOfFullRangeLaw<int>(), KIV_LONG);
    EXPECT_EQ(codeOfFullRangeLaw<unsigned int>(), KIV_ULONG);
    EXPECT_EQ(codeOfFullRangeLaw<float>(), KIV_FLOAT32);
    EXPECT_EQ(codeOfFullRangeLaw<double>(), KIV_FLOAT64);
    EXPECT_EQ(codeOfFullRangeLaw<KivBlock>(), KIV_BLOCK);
    EXPECT_EQ(codeOfFullRangeLaw<KivString>(), KIV_STRING);
    EXPECT_EQ(codeOfFullRangeLaw<long long>(), KIV_LONG64);
    EXPECT_EQ(codeOfFullRangeLaw<unsigned long long>(), KIV_ULONG64);
    EXPECT_EQ(codeOfFullRangeLaw<KivBigBlock>(), KIV_BIGBLOCK);
    EXPECT_EQ(codeOfFullRangeLaw<KivUnits>(), KIV_UNITS);
    EXPECT_EQ(codeOfFullRangeLaw<KivPercent>(), KIV_PERCENT);
    EXPECT_EQ(codeOfFullRangeLaw<KivError>(), KIV_ERROR);
}

TEST(ControlLawModel, TheNumericalTypesAreThoseOfTheValueLayer) {
    expectNumericalAgreesWithTheValueLayer<signed char>(true);
    expectNumericalAgreesWithTheValueLayer<unsigned char>(true);
    expectNumericalAgreesWithTheValueLayer<short>(true);
    expectNumericalAgreesWithTheValueLayer<unsigned short>(true);
    expectNumericalAgreesWithTheValueLayer<int>(true);
    expectNumericalAgreesWithTheValueLayer<unsigned int>(true);
    expectNumericalAgreesWithTheValueLayer<float>(true);
    expectNumericalAgreesWithTheValueLayer<double>(true);
    expectNumericalAgreesWithTheValueLayer<KivUnits>(true);
    expectNumericalAgreesWithTheValueLayer<KivPercent>(true);
    expectNumericalAgreesWithTheValueLayer<KivError>(true);
    // The 64-bit integers are numbers, yet they count as non-numerical like text and blocks. Range
    // checks and positions in the value mapping tests leave them alone for the same reason.
    expectNumericalAgreesWithTheValueLayer<long long>(false);
    expectNumericalAgreesWithTheValueLayer<unsigned long long>(false);
    expectNumericalAgreesWithTheValueLayer<KivString>(false);
    expectNumericalAgreesWithTheValueLayer<KivBlock>(false);
    expectNumericalAgreesWithTheValueLayer<KivBigBlock>(false);
}

TEST(ControlLawModel, ScaleMarksAreValuesOfTheLawsTypeInTheOrderAdded) {
    ControlLaw<KivString> text = law<KivString>("", "");
    text.addSuggestedScaleMark("mid");
    // Stops the test here on a wrong size, since the next lines index into the list.
    ASSERT_EQ(text.getSuggestedScaleMarks().size(), 1u);
    EXPECT_EQ(text.getSuggestedScaleMarks()[0].getKivDataType(), KIV_STRING);
    EXPECT_EQ(text.getSuggestedScaleMarks()[0].get<KivString>(), "mid");

    ControlLaw<short> l = law<short>(0, 100);
    l.addSuggestedScaleMark(50);
    // Ready-made values are appended as they are: the 2.5 stays a double in a law of short. Code
    // that reads a mark therefore has to look at the mark's own type first.
    l.addSuggestedScaleMarks({KivValue(static_cast<short>(10)), KivValue(2.5)});
    const auto& marks = l.getSuggestedScaleMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].get<short>(), 50);
    EXPECT_EQ(marks[1].get<short>(), 10);
    EXPECT_EQ(marks[2].get<double>(), 2.5);
}

TEST(ControlLawModel, RangeEndsComeBackAsValuesOfTheLawsType) {
    ControlLaw<KivError> l = law<KivError>(KivError{3}, KivError{9});
    EXPECT_EQ(l.getMinAsKivValue().getKivDataType(), KIV_ERROR);
    EXPECT_EQ(l.getMaxAsKivValue().get<KivError>().value, 9u);
    ControlLaw<unsigned char> u = law<unsigned char>(1, 200);
    // 200 does not fit a signed char, so this also shows that the end keeps its unsigned type.
    EXPECT_EQ(u.getMaxAsKivValue().get<unsigned char>(), 200);
}

TEST(ControlLawModel, ALawDeletesItsValidatorAndValidateValueAsksIt) {
    // Rounds odd values down to even; leaks would show under the leak checker.
    struct EvenOnly : ControlLawValidator<int> {
        // The result says whether the value was changed, and the change is made in place through
        // the last parameter.
        bool validate(ControlLaw<int> const&, int const&, int const&, bool, bool, int& value) const override {
            if (value % 2 == 0) return false;
            value -= 1;
            return true;
        }
    };
    ControlLaw<int> l = law<int>(0, 100);
    int v = 7;
    // With no validator set, the call reports no change and leaves the odd 7 as it is.
    EXPECT_FALSE(l.validateValue(0, 100, false, false, v));
    EXPECT_EQ(v, 7);
    // Ownership passes to the law, so nothing here deletes the validator.
    l.setValidator(std::make_unique<EvenOnly>());
    EXPECT_TRUE(l.validateValue(0, 100, false, false, v));
    EXPECT_EQ(v, 6);
    // The value is 6 by now, already even, so a second pass reports no change.
    EXPECT_FALSE(l.validateValue(0, 100, false, false, v));
}
