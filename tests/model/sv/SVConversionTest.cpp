/*
 * Checks how a state variable converts typed values, units, positions, texts and steps into its
 * own type and back. The tests set up a range, a control law and sometimes enum texts on the fake
 * definition, call one conversion, then read the stored value as Admin without notice and compare
 * the owner's log. Value-free conversions use the same definition but neither read nor store the
 * SV's value. Later groups cover type mismatches, permissions, the order of read and change
 * notices, and bumps that run into the range ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/laws/BadSVTypeException.h"
#include "model/sv/SecurityException.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using lawtest::format;
using svtest::Fixture;
using svtest::requester;
using testsupport::messageOf;

namespace {

const double kDoubleInf = std::numeric_limits<double>::infinity();
const double kDoubleNaN = std::numeric_limits<double>::quiet_NaN();

// A float SV limited to lo..hi under a law of the same range (m 1, c 0).
struct FloatSV : Fixture<float> {
    // The law is built after the base fixture and its SV, so the definition can be pointed at it
    // only in the constructor body. Tests may replace the pointer or the law's mapping later, and
    // the SV's conversions follow.
    FloatSV(float lo, float hi) : Fixture<float>(lo, hi, 0.0f), law(lawtest::law<float>(lo, hi)) {
        definition.law = &law;
    }
    float value() { return sv.getValue(Admin, false); }
    ControlLaw<float> law;
};

// An int SV of 0..100 under a law of 0..100 holding 50.
struct IntSV : Fixture<int> {
    // A non-empty upper gives the law a special value above its range; the bump test passes 999
    // for it.
    IntSV(OutValue<int> upper = {}) : Fixture<int>(0, 100, 50), law(lawtest::law<int>(0, 100, {}, upper)) {
        definition.law = &law;
    }
    int value() { return sv.getValue(Admin, false); }
    ControlLaw<int> law;
};

}  // namespace

// --- Typed values ---

TEST(SVConversions, ATypedValueTakesTheBranchOfItsTypeCode) {
    struct Case {
        KivValue given;
        float stored;
    };
    // On the range 0..10, 50 percent is position 0.5 and so 5, while 150 percent would come to 15
    // without the clamp.
    const Case cases[] = {
        {KivValue(4.0f), 4.0f},                // own type, no law
        {KivValue(KivUnits{3.0}), 3.0f},       // fromUnits
        {KivValue(KivPercent{50.0}), 5.0f},    // normalised 0.5
        {KivValue(KivPercent{150.0}), 10.0f},  // position clamped to 1
        {KivValue(1), 1.0f},                   // through the text "1"
        {KivValue(KivString("abc")), 0.0f},    // the law's parser finds no number
    };
    for (auto const& c : cases) {
        FloatSV f(0.0f, 10.0f);
        // 7 is the expected result of no case, so a set that silently did nothing would fail.
        f.sv.setValue(7.0f, Admin, false);
        f.sv.setValueFromKivValue(c.given, requester, true);
        EXPECT_EQ(f.value(), c.stored) << c.given.toString() << " of type " << int(c.given.getKivDataType());
    }
}

TEST(SVConversions, UnitsAndPercentSVsStoreValuesOfTheirOwnTypeUnconverted) {
    Fixture<KivPercent> percent(KivPercent{0.0}, KivPercent{100.0}, KivPercent{0.0});
    ControlLaw<KivPercent> percentLaw = lawtest::law(KivPercent{0.0}, KivPercent{100.0});
    percent.definition.law = &percentLaw;
    percent.sv.setValueFromKivValue(KivValue(KivPercent{50.0}), requester, true);
    EXPECT_EQ(percent.sv.getValue(Admin, false).value, 50.0);

    Fixture<KivUnits> units(KivUnits{0.0}, KivUnits{10.0}, KivUnits{0.0});
    ControlLaw<KivUnits> unitsLaw = lawtest::law(KivUnits{0.0}, KivUnits{10.0});
    // With slope 2, a conversion from units would turn 2 into 1. The stored 2 shows that the SV's
    // own type is recognised before the units branch.
    unitsLaw.setLinearMappingMC(2.0, 0.0);
    units.definition.law = &unitsLaw;
    units.sv.setValueFromKivValue(KivValue(KivUnits{2.0}), requester, true);
    EXPECT_EQ(units.sv.getValue(Admin, false).value, 2.0);
}

TEST(SVConversions, ValueOfTheOwnTypeAndUnitsComeBackFromTheStoredValue) {
    FloatSV f(-10.0f, 10.0f);
    // Units are 2 * value + 1: the stored 3 reads as 7 units, and -1 units goes back to (-1 - 1) /
    // 2 = -1.
    f.law.setLinearMappingMC(2.0, 1.0);
    f.sv.setValue(3.0f, Admin, false);
    KivValue v = f.sv.getValueAsKivValue(requester, true);
    EXPECT_EQ(v, KivValue(3.0f));
    EXPECT_EQ(f.sv.getValueAsUnits(requester, true), 7.0);
    f.sv.setValueFromUnits(-1.0, requester, true);
    EXPECT_EQ(f.value(), -1.0f);
    // The set by Admin is missing from the log because its last argument was false; the three
    // calls with true are logged in order.
    EXPECT_EQ(f.owner.take(), "read(5) read(5) change(true,2)");
}

// --- Enum texts ---

TEST(SVConversions, EnumTextsSelectTheValueWhoseUnitsAreTheirIndex) {
    FloatSV f(0.0f, 10.0f);
    // The index found is taken as units. "On" is at index 1, and the law with m 1 and c 0 makes
    // that the value 1.
    f.definition.enums = {"Off", "On", "On"};
    struct Case {
        KivValue given;
        float stored;
    };
    const Case cases[] = {
        {KivValue(KivString("On")), 1.0f},  // the first of two equal texts wins
        {KivValue(KivString("on")), 0.0f},  // case matters: the law's parser reads no number
        {KivValue(KivString("6")), 6.0f},   // no text: the law's parser
        {KivValue(1), 1.0f},                // "1" is no enum text
    };
    for (auto const& c : cases) {
        // Back to 5 before each case, a value no case expects, so the result cannot be left over
        // from the case before.
        f.sv.setValue(5.0f, Admin, false);
        f.sv.setValueFromKivValue(c.given, requester, true);
        EXPECT_EQ(f.value(), c.stored) << c.given.toString();
    }
    // The value-free form searches the enum texts first too, and falls back to the law's parser
    // for "7.5".
    EXPECT_EQ(f.sv.getKivValueFromString("On"), KivValue(1.0f));
    EXPECT_EQ(f.sv.getKivValueFromString("7.5"), KivValue(7.5f));
}

TEST(SVConversions, TheTextOfAValueIsItsEnumTextOnlyWhenItsUnitsTruncateIntoTheList) {
    FloatSV f(-10.0f, 10.0f);
    f.definition.enums = {"Off", "On"};
    ControlLawStringFormat oneDigit = format(".1f[A]");
    struct Case {
        float value;
        const char* text;
    };
    // Truncation goes towards zero: 1.7 becomes index 1 and -0.5 becomes index 0. 2.0 is one past
    // the last index and -1.0 is negative, so both get the law's text.
    const Case cases[] = {{1.7f, "On"}, {-0.5f, "Off"}, {0.0f, "Off"}, {2.0f, "2.0"}, {-1.0f, "-1.0"}};
    for (auto const& c : cases) {
        f.sv.setValue(c.value, Admin, false);
        EXPECT_EQ(f.sv.getValueAsString(requester, oneDigit, false), c.text) << c.value;
        EXPECT_EQ(f.sv.getStringFromKivValue(KivValue(c.value), oneDigit), c.text) << c.value;
    }
}

TEST(SVConversions, NumbersThatIndexNothingGiveTheLawsTextWithoutUndefinedBehaviour) {
    FloatSV f(-10.0f, 10.0f);
    f.definition.enums = {"Off", "On"};
    ControlLawStringFormat oneDigit = format(".1f[A]");
    // The law and the definition both span all finite floats, so that 1e20 and 3e9 reach the text
    // conversion without being clamped first.
    ControlLaw<float> wide =
        lawtest::law<float>(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    f.definition.law = &wide;
    f.definition.min = -std::numeric_limits<float>::max();
    f.definition.max = std::numeric_limits<float>::max();
    // Casting NaN, an infinity or a number too large for the integer type is undefined in C++, so
    // the index range has to be tested on the floating-point number before the cast. 3e9 is a
    // close case: it exceeds a signed 32-bit integer.
    for (double x : {kDoubleNaN, kDoubleInf, -kDoubleInf, 1e20, -1e20, 3e9}) {
        float value = static_cast<float>(x);
        // The expected text comes from the law itself, so the test does not depend on how NaN or
        // infinity is printed.
        KivString lawText = wide.toString(value, f.sv.getMin(), f.sv.getMax(), false, false, oneDigit);
        EXPECT_EQ(f.sv.getStringFromKivValue(KivValue(value), oneDigit), lawText) << x;
        // Infinities are stored clamped to the range; NaN and the finite ones as given.
        f.sv.setValue(value, Admin, false);
        KivString storedText = wide.toString(f.value(), f.sv.getMin(), f.sv.getMax(), false, false, oneDigit);
        EXPECT_EQ(f.sv.getValueAsString(requester, oneDigit, false), storedText) << x;
    }
}

TEST(SVConversions, ATextWithEnumTextsReadsTheValueTwice) {
    FloatSV f(0.0f, 10.0f);
    f.definition.enums = {"Off", "On"};
    // The value is 0, so the enum text "Off" applies, and the owner still sees two reads. With the
    // list emptied, one read is left.
    f.sv.getValueAsString(requester, format(".1f"), true);
    EXPECT_EQ(f.owner.take(), "read(5) read(5)");
    f.definition.enums.clear();
    f.sv.getValueAsString(requester, format(".1f"), true);
    EXPECT_EQ(f.owner.take(), "read(5)");
}

TEST(SVConversions, TheValueFreeTextIndexesByTheRawValueAndTheSVsTextByUnits) {
    Fixture<int> f(0, 100, 0);
    ControlLaw<int> law = lawtest::law<int>(0, 100);
    law.setLinearMappingMC(2.0, 1.0);
    f.definition.law = &law;
    f.definition.enums = {"A", "B", "C"};
    ControlLawStringFormat plain = format(".0f");
    // The raw value 1 is the index here, which gives "B".
    EXPECT_EQ(f.sv.getStringFromKivValue(KivValue(1), plain), "B");
    f.sv.setValue(1, Admin, false);
    // The SV's own text goes by units: 2 * 1 + 1 = 3 lies past the last index 2, so the law's text
    // "3" is returned.
    EXPECT_EQ(f.sv.getValueAsString(requester, plain, false), "3");
}

TEST(SVConversions, ANonNumericalSVIgnoresItsEnumTexts) {
    Fixture<long long> f(0, 100, 9);
    f.definition.enums = {"On", "Off"};
    f.sv.setValueFromString("On", requester, true);
    // "On" would be index 0, but the 0 comes from the parser finding no number; the default 9
    // shows that it really was stored.
    EXPECT_EQ(f.sv.getValue(Admin, false), 0);
    f.sv.setValue(1, Admin, false);
    EXPECT_EQ(f.sv.getValueAsString(requester, format(".1f"), false), "1");
    EXPECT_EQ(f.sv.getValueAsNormalized(requester, false), 0.0);
    // Drops the entry left by setValueFromString, so the next take covers just the normalised set.
    f.owner.take();
    f.sv.setValueFromNormalized(0.7, requester, true);
    EXPECT_EQ(f.sv.getValue(Admin, false), 1);
    // The position 0.7 leaves the value at 1, yet the owner is still told, with changed as false.
    EXPECT_EQ(f.owner.take(), "change(false,2)");
    // "Off" stands at index 1, so 0 shows that the value-free form ignores the enum texts of this
    // type as well.
    EXPECT_EQ(f.sv.getKivValueFromString("Off"), KivValue(0LL));
}

// --- Value-free conversions ---

TEST(SVConversions, ValueFreeConversionsOfAForeignTypeGiveEmptyAnswersSilently) {
    FloatSV f(0.0f, 10.0f);
    f.definition.enums = {"Off", "On"};
    ControlLawStringFormat plain = format(".1f");
    // A double given to a float SV counts as foreign even though the number would fit. The answers
    // are an empty text and zeros, with no exception.
    KivValue foreign(1.0);
    EXPECT_EQ(f.sv.getStringFromKivValue(foreign, plain), "");
    EXPECT_EQ(f.sv.getNormalizedFromKivValue(foreign), 0.0);
    EXPECT_EQ(f.sv.getUnitsFromKivValue(foreign), 0.0);
    EXPECT_EQ(f.owner.take(), "");

    EXPECT_EQ(f.sv.getNormalizedFromKivValue(KivValue(2.5f)), 0.25);
    EXPECT_EQ(f.sv.getUnitsFromKivValue(KivValue(2.5f)), 2.5);
    EXPECT_EQ(f.sv.getKivValueFromNormalized(0.5), KivValue(5.0f));
    // 99 units lie above the range and come back as the upper end 10.
    EXPECT_EQ(f.sv.getKivValueFromUnits(99.0), KivValue(10.0f));
    EXPECT_EQ(f.owner.take(), "");
}

TEST(SVConversions, AStringSVFromAPositionGivesItsDefault) {
    Fixture<KivString> f("", "", "preset");
    // The current value differs from the default, so the result shows which of the two a position
    // yields for a string.
    f.sv.setValue("current", Admin, false);
    EXPECT_EQ(f.sv.getKivValueFromNormalized(0.3), KivValue(KivString("preset")));
}

// --- Type mismatches and exceptions ---

TEST(SVConversions, ATrialOfAnotherTypeFailsAndLeavesBothValuesAlone) {
    Fixture<float> f(0.0f, 10.0f, 0.0f, 7);
    f.sv.setValue(4.0f, Admin, false);
    // A trial does not convert: the double 20.0 is refused, where setValueFromKivValue would
    // accept other types and convert them.
    KivValue given(20.0);
    EXPECT_EQ(messageOf<BadSVTypeException>([&] { f.sv.peekSetValueFromKivValue(given, requester); }),
              "SV type missmatch. SV id = 7");
    EXPECT_EQ(given, KivValue(20.0));
    EXPECT_EQ(f.sv.getValue(Admin, false), 4.0f);

    // A trial of the own type writes its result into the argument: 20 comes back clamped to 10,
    // while the SV keeps 4.
    KivValue own(20.0f);
    f.sv.peekSetValueFromKivValue(own, requester);
    EXPECT_EQ(own, KivValue(10.0f));
    EXPECT_EQ(f.sv.getValue(Admin, false), 4.0f);
}

TEST(SVConversions, OnlyTypeMismatchesBecomeBadSVType) {
    Fixture<float> f(0.0f, 10.0f, 0.0f, 7);
    f.owner.validating = true;
    // The validator may replace the value it gets by reference. Here it puts an int in place of
    // the float, and the set and the trial both report that as a type mismatch; the trial's
    // argument keeps its 3.
    f.owner.validator = [](KivValue& v) { v = KivValue(1); };
    EXPECT_EQ(
        messageOf<BadSVTypeException>([&] { f.sv.setValueFromKivValue(KivValue(3.0f), requester, true); }),
        "SV type missmatch. SV id = 7");
    KivValue trial(3.0f);
    EXPECT_THROW(f.sv.peekSetValueFromKivValue(trial, requester), BadSVTypeException);
    EXPECT_EQ(trial, KivValue(3.0f));

    // An exception thrown by the validator passes through unchanged instead of being turned into a
    // type mismatch.
    f.owner.validator = [](KivValue&) { throw OV4Exception("refused"); };
    EXPECT_EQ(messageOf<OV4Exception>([&] { f.sv.setValueFromKivValue(KivValue(3.0f), requester, true); }),
              "refused");
    // The validator still throws "refused", so the security message shows that the permission is
    // checked before validation. The int 3 takes the converting path, which must let this
    // exception through too.
    f.owner.maySet = false;
    EXPECT_EQ(messageOf<SecurityException>([&] { f.sv.setValueFromKivValue(KivValue(3), requester, true); }),
              "Security exception : user cannot set sv");
    EXPECT_EQ(f.sv.getValue(Admin, false), 0.0f);
}

// --- Permissions and notice order ---

TEST(SVConversions, StepsAndPositionsNeedNoReadPermissionButUnitBumpsDo) {
    IntSV f;
    // Steps and positions do not count as reads by the requester: 50 + 3 gives 53, and position
    // 0.25 of 0..100 gives 25. value() still works because it reads as Admin.
    f.owner.mayRead = false;
    f.sv.bumpValueFromSteps(3, requester, true);
    EXPECT_EQ(f.value(), 53);
    f.sv.setValueFromNormalized(0.25, requester, true);
    EXPECT_EQ(f.value(), 25);
    EXPECT_EQ(f.owner.take(), "change(true,2) change(true,2)");

    // These bumps first read the current value in the requester's name. That read is refused
    // before anything is written, so the value stays 25 and the log stays empty.
    EXPECT_EQ(messageOf<SecurityException>([&] { f.sv.bumpValueFromUnits(1.0, requester, true); }),
              "Security exception : user cannot read sv");
    EXPECT_THROW(f.sv.bumpValueFromNormalized(0.1, requester, true), SecurityException);
    EXPECT_THROW(f.sv.bumpValueFromString("1", requester, true), SecurityException);
    EXPECT_EQ(f.value(), 25);
    EXPECT_EQ(f.owner.take(), "");
}

TEST(SVConversions, BumpsReadBeforeTheyWrite) {
    IntSV f;
    f.sv.bumpValueFromUnits(1.0, requester, true);
    f.sv.bumpValueFromNormalized(0.1, requester, true);
    // 50 plus 1 unit is 51, which is position 0.51; adding 0.1 gives 0.61 and so 61.
    EXPECT_EQ(f.value(), 61);
    EXPECT_EQ(f.owner.take(), "read(5) change(true,2) read(5) change(true,2)");
}

// --- Bumps ---

TEST(SVConversions, BumpsLandOnTheRangeEnds) {
    {
        // The amount is a value of the law first: -5 clamps to 0 units.
        IntSV f;
        f.sv.bumpValueFromString("-5", requester, true);
        EXPECT_EQ(f.value(), 50);
        EXPECT_EQ(f.owner.take(), "read(5) change(false,2)");
        f.sv.bumpValueFromString("5", requester, false);
        EXPECT_EQ(f.value(), 55);
    }
    {
        IntSV f;
        // An amount in units is not clamped on its own, unlike the text "-5" above, so it can
        // lower the value: 50 - 5 = 45.
        f.sv.bumpValueFromUnits(-5.0, requester, true);
        EXPECT_EQ(f.value(), 45);
        // The definition's max of 80 is narrower than the law's 100, and the narrower one limits
        // the bump.
        f.definition.max = 80;
        f.sv.bumpValueFromUnits(1000.0, requester, true);
        EXPECT_EQ(f.value(), 80);
        f.sv.bumpValueFromSteps(-1000, requester, true);
        EXPECT_EQ(f.value(), 0);
    }
    {
        IntSV f(lawtest::outValue(999, "Full"));
        // With this flag set, passing the top stores the law's upper out value 999 instead of
        // stopping at 100. Its position still reads as 1.
        f.sv.setInstanceFlags(SVBase::INSTANCE_FLAG_USE_MAX_OUT, Admin);
        f.sv.bumpValueFromUnits(1000.0, requester, true);
        EXPECT_EQ(f.value(), 999);
        EXPECT_TRUE(f.sv.isMaxOut());
        EXPECT_EQ(f.sv.getValueAsNormalized(requester, false), 1.0);
    }
}

// --- The default by name ---

TEST(SVConversions, SettingTheDefaultByNameAlsoSetsTheValue) {
    FloatSV f(0.0f, 10.0f);
    // By name, the default is stored and reported first, then the same value is set, hence
    // attribute before change in the log.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_NAME_DEFAULT, KivValue(5.0f), requester);
    EXPECT_EQ(f.sv.getDefault(), 5.0f);
    EXPECT_EQ(f.value(), 5.0f);
    EXPECT_EQ(f.owner.take(), "attribute(6,2) change(true,2)");

    // A text is not the SV's own type, so the default ignores it and stays 5. The value set that
    // follows does convert, and "4" becomes 4: the two can end up different.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_NAME_DEFAULT, KivValue(KivString("4")), requester);
    EXPECT_EQ(f.sv.getDefault(), 5.0f);
    EXPECT_EQ(f.value(), 4.0f);
    EXPECT_EQ(f.owner.take(), "change(true,2)");

    // By id only the default changes.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_DEFAULT, KivValue(2.0f), requester);
    EXPECT_EQ(f.value(), 4.0f);
}
