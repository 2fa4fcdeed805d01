/*
 * Checks both directions between a law's values and text. Writing goes from the value to units,
 * then to an enumeration text, an out value label or a formatted number with a scaled unit;
 * reading takes a number and a unit token, applies the scale, looks for labels and clamps into the
 * range. The two are not mirror images, since enumeration texts are written but not read. A
 * fixture supplies four laws, and the shown helper writes a value over the law's own range with
 * both out values off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/laws/UnitsFormatters.h"
#include "tests/model/laws/LawTestHelpers.h"

using namespace OV4;
using lawtest::format;
using lawtest::law;
using lawtest::lawFormat;
using lawtest::outValue;

namespace {

// The default format carries the D flag, so unless a test passes a format the law's own one
// decides.
template <class T>
KivString shown(ControlLaw<T> const& l, T v, ControlLawStringFormat const& f = lawFormat()) {
    return l.toString(v, l.getMin(), l.getMax(), false, false, f);
}

// A function, so that a test can build the same law with a lower out value, which is fixed at
// construction.
ControlLaw<float> frequencyLaw(OutValue<float> lower = {}) {
    return ControlLaw<float>(hzFormatter, 0.0f, 96000.0f, lower, OutValue<float>());
}

// The laws the cases are told on: frequency (float, Hz, 0..96000, precision 1), time (double,
// seconds with milli and micro, 0..100), gain (float, dB, -80..10, lower out value "Off" at -81,
// precision 1) and an on/off switch (signed char 0..1, texts Off and On).
class TextConversion : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each test, so a test may change a mapping or add
    // marks without affecting the others.
    TextConversion() {
        frequency.getFormat().setPrecision(1);
        gain.getFormat().setPrecision(1);
        onOff.setEnums({"Off", "On"});
    }

    ControlLaw<float> frequency = frequencyLaw();
    // The token lists run normal, kilo, mega, milli, micro. The two empty ones leave seconds
    // without kilo and mega.
    ControlLaw<double> time{UnitsFormatter("s,S,secs", "", "", "ms,MS,m", "us,US,u"), 0.0, 100.0,
                            OutValue<double>(), OutValue<double>()};
    ControlLaw<float> gain{dBFormatter, -80.0f, 10.0f, outValue(-81.0f, "Off"), OutValue<float>()};
    ControlLaw<signed char> onOff = law<signed char>(0, 1);
};

}  // namespace

// --- Writing ---

TEST_F(TextConversion, NumbersTakeTheScaleThatSuitsTheirSize) {
    struct Case {
        double value;
        const char* text;
    };
    // The size is judged without the sign, so -1500 becomes -1.5kHz, and 1000 itself already
    // counts as kilo. 0.5 stays in Hz because the unit has no milli.
    const Case hz[] = {{1500, "1.5kHz"}, {1000, "1kHz"}, {999.5, "999.5Hz"}, {20, "20Hz"},
                       {0.5, "0.5Hz"},   {0, "0Hz"},     {2000000, "2MHz"},  {-1500, "-1.5kHz"}};
    for (const auto& c : hz) EXPECT_EQ(shown(frequency, static_cast<float>(c.value)), c.text) << c.value;
    // The switch to milli includes 0.001 itself, while 2500 stays in seconds for want of a kilo
    // scale.
    const Case seconds[] = {{0.5, "500ms"}, {0.001, "1ms"}, {0.0005, "500us"}, {1, "1s"}, {2500, "2500s"}};
    for (const auto& c : seconds) EXPECT_EQ(shown(time, c.value), c.text) << c.value;
}

TEST_F(TextConversion, AFormatWithoutDIsUsedAsGivenAndAFixedScaleTheUnitLacksIsAutomatic) {
    EXPECT_EQ(shown(time, 2.0, format(".6fZU[m]")), "2000ms");
    // The fixed scale holds even where automatic would pick micro: 0.0005 s is 0.5ms here, against
    // 500us in the test above.
    EXPECT_EQ(shown(time, 0.0005, format(".6fZU[m]")), "0.5ms");
    // Seconds have no kilo, so the scale is chosen by size as if automatic had been asked for.
    EXPECT_EQ(shown(time, 0.5, format(".6fZU[K]")), "500ms");
    // D hands over to the law's format, so neither the three decimals nor the kilo selector of
    // this text counts.
    EXPECT_EQ(shown(frequency, 1500.0f, format(".3fD[K]")), "1.5kHz");
    // Without U the unit is left out, but the number is still scaled: 1500 reads 1.5.
    EXPECT_EQ(shown(frequency, 1500.0f, format(".1fZ[A]")), "1.5");
    EXPECT_EQ(shown(frequency, 1500.0f, format(".2fU[N]")), "1500.00Hz");
    EXPECT_EQ(shown(frequency, 1500.0f, format(".2eU[N]")), "1.50e+03Hz");
}

TEST_F(TextConversion, TheLowerOutValueShowsItsLabelFromTheClampedLowerEnd) {
    struct Case {
        float lower, upper;
        bool useMinOut;
        float value;
        const char* text;
    };
    // The label appears at or below the lower end, once that end is clamped into the law. With
    // -100 asked for and a law starting at -80, both -90 and -80 read "Off" and -79 is the first
    // number.
    const Case cases[] = {
        {-80, 10, true, -81, "Off"},    {-80, 10, true, -80, "Off"},   {-80, 10, true, -79.5f, "-79.5dB"},
        {-80, 10, false, -81, "-81dB"}, {-60, 0, true, -60, "Off"},    {-100, 0, true, -90, "Off"},
        {-100, 0, true, -80, "Off"},    {-100, 0, true, -79, "-79dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gain.toString(c.value, c.lower, c.upper, c.useMinOut, false, lawFormat()), c.text)
            << c.value << " over " << c.lower << ".." << c.upper;
    float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with the lower end, so it must not pass for a value at or below it.
    EXPECT_NE(gain.toString(nan, -80.0f, 10.0f, true, false, lawFormat()), "Off");
}

TEST_F(TextConversion, TheUpperOutValueShowsItsLabelAtTheUpperEnd) {
    ControlLaw<int> l = law<int>(0, 100, {}, outValue(101, "Max"));
    EXPECT_EQ(l.toString(100, 0, 100, false, true, lawFormat()), "Max");
    // The caller's upper end counts, not the law's: 90 is labelled although the law goes on to
    // 100.
    EXPECT_EQ(l.toString(90, 0, 90, false, true, lawFormat()), "Max");
    EXPECT_EQ(l.toString(100, 0, 100, false, false, lawFormat()), "100");
}

TEST_F(TextConversion, EnumerationTextsStandForTheirIndexInUnits) {
    EXPECT_EQ(shown<signed char>(onOff, 0), "Off");
    EXPECT_EQ(shown<signed char>(onOff, 1), "On");
    EXPECT_EQ(shown<signed char>(onOff, 2), "2");
    // The index is the value in units, cut towards zero. Value 1 gives 0.5 and so index 0, while
    // -1 gives -1.5, picks no text and is printed in units.
    onOff.setLinearMappingMC(1.0, -0.5);
    EXPECT_EQ(shown<signed char>(onOff, 0), "Off");
    EXPECT_EQ(shown<signed char>(onOff, 1), "Off");
    EXPECT_EQ(shown<signed char>(onOff, -1), "-1.5");
}

TEST_F(TextConversion, EnumerationTextsComeBeforeOutValueLabels) {
    ControlLaw<int> l = law<int>(0, 5, outValue(-1, "Off"));
    l.setEnums({"zero", "one"});
    // 0 is both index 0 and the lower end, and the enumeration text wins; -1 has no text, so the
    // label gets its turn.
    EXPECT_EQ(l.toString(0, 0, 5, true, false, lawFormat()), "zero");
    EXPECT_EQ(l.toString(-1, 0, 5, true, false, lawFormat()), "Off");
}

TEST_F(TextConversion, UnitsOutsideTheEnumerationPickNoText) {
    ControlLaw<double> l = law<double>(-1e308, 1e308);
    l.setEnums({"zero"});
    // Converting a double that does not fit to an integer is undefined in C++, so the bounds have
    // to be checked before the index is formed.
    for (double v : {std::nan(""), 1e300, -1e300, -1.0, 1.0, HUGE_VAL}) EXPECT_NE(shown(l, v), "zero") << v;
    EXPECT_EQ(shown(l, -0.9), "zero");
}

TEST_F(TextConversion, PrecisionIsHeldToFortyDigits) {
    ControlLaw<float> l = law<float>(-10.0f, 10.0f);
    // 2000000000 still fits a 32-bit int, so this tests the limit of 40 and not an overflow while
    // parsing.
    EXPECT_EQ(shown(l, 1.5f, format(".2000000000e")), shown(l, 1.5f, format(".40e")));
    EXPECT_EQ(shown(l, 1.5f, format(".40e")), "1.5000000000000000000000000000000000000000e+00");
    EXPECT_EQ(shown(l, 1.5f, format(".2000000000fZ")), "1.5");
}

TEST_F(TextConversion, TypedValuesOfAnotherTypeShowTheirOwnText) {
    // KivValue(5) holds an int while the law is of float, so it gets neither unit nor scale.
    EXPECT_EQ(frequency.toString(KivValue(5), 0.0f, 96000.0f, false, false, lawFormat()), "5");
    EXPECT_EQ(frequency.toString(KivValue(1500.0f), 0.0f, 96000.0f, false, false, lawFormat()), "1.5kHz");
}

TEST_F(TextConversion, PlainTypesIgnoreFormatsUnitsAndScales) {
    ControlLaw<long long> big = law<long long>(-100, 100);
    for (const char* f : {".2eZU[K]", ".0f", ".6fZUD[m]"})
        EXPECT_EQ(shown<long long>(big, -5, format(f)), "-5") << f;
    // The token is ignored for this type: 12, not 12000.
    EXPECT_EQ(big.fromString("12 kHz"), 12);
    EXPECT_EQ(big.fromString("no number"), 0);
    ControlLaw<KivString> text = law<KivString>("", "");
    EXPECT_EQ(shown<KivString>(text, " 12 kHz "), " 12 kHz ");
    EXPECT_EQ(text.fromString(" 12 kHz "), " 12 kHz ");
    ControlLaw<KivBlock> block = law<KivBlock>(KivBlock(), KivBlock());
    KivBlock bytes = block.fromString("1 2 255");
    EXPECT_EQ(shown(block, bytes), "1 2 255");
}

// --- Reading ---

TEST_F(TextConversion, TypedTextReadsANumberAndAUnitTokenWithItsScale) {
    struct Case {
        std::string text;
        float value;
    };
    // "2 m" is two mega for hertz and is clamped to 96000, as "-3 kHz" is to 0. Only the first
    // word after the number is the token, so "trailing" is ignored, while the run of kHz is one
    // long unknown word and leaves the 5 unscaled.
    const Case cases[] = {
        {"1.5 kHz", 1500},
        {"1.5kHz", 1500},
        {"1.5 khz", 1500},
        {"5 K", 5000},
        {"20 Hz", 20},
        {"20", 20},
        {"  20", 20},
        {"2 m", 96000},
        {"5 volts", 5},
        {"no number", 0},
        {"", 0},
        {"-3 kHz", 0},
        {"1e3", 1000},
        {"5 " + std::string(21, 'x') + " kHz", 5},
        {"5 kHzkHzkHzkHzkHzkHzkHz", 5},
        {"5 kHz trailing", 5000},
    };
    for (const auto& c : cases) EXPECT_EQ(frequency.fromString(c.text), c.value) << c.text;
    EXPECT_DOUBLE_EQ(time.fromString("250 m"), 0.25);
    EXPECT_DOUBLE_EQ(time.fromString("250us"), 0.00025);
}

TEST_F(TextConversion, LabelsAreFoundAnywhereInTextReadAtTheNormalScale) {
    const std::pair<const char*, float> gainCases[] = {
        {"Off", -81}, {"5 k Off", -81}, {"-20 dB", -20}, {"-20", -20}};
    for (const auto& c : gainCases) EXPECT_EQ(gain.fromString(c.first), c.second) << c.first;

    ControlLaw<float> labelled = frequencyLaw(outValue(-1.0f, "Off"));
    // The k selects kilo, so the label is not looked for. In the gain law above, k is no token of
    // dB, the scale stays normal and "Off" is found.
    EXPECT_EQ(labelled.fromString("5 k Off"), 5000.0f);
    EXPECT_EQ(labelled.fromString("5 Off"), -1.0f);
    ControlLaw<float> emptyLabel = frequencyLaw(outValue(-1.0f, ""));
    EXPECT_EQ(emptyLabel.fromString("20 Hz"), -1.0f);
    EXPECT_EQ(emptyLabel.fromString("2 kHz"), 2000.0f);
}

TEST_F(TextConversion, EnumerationTextsAreNotRead) {
    // No number is found, so the result is 0, the value that is written as "Off".
    EXPECT_EQ(onOff.fromString("On"), 0);
}

TEST_F(TextConversion, TypedValuesAndMarksFromTextAreOfTheLawsType) {
    KivValue v = frequency.getKivValueFromString("2 kHz");
    EXPECT_EQ(v.getKivDataType(), KIV_FLOAT32);
    EXPECT_EQ(v.get<float>(), 2000.0f);
    ControlLaw<KivString> text = law<KivString>("", "");
    EXPECT_EQ(text.getKivValueFromString("abc").getKivDataType(), KIV_STRING);

    frequency.addSuggestedScaleMarkFromString("1 k");
    // Text without a number reads as 0 and is still added as a mark, not dropped.
    frequency.addSuggestedScaleMarkFromString("junk");
    const auto& marks = frequency.getSuggestedScaleMarks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].get<float>(), 1000.0f);
    EXPECT_EQ(marks[1].get<float>(), 0.0f);
}
