// What a delay box takes, learned from the unit's report of the delay: its figures in each unit
// and its percent of the range.
#include <gtest/gtest.h>

#include <algorithm>

#include "screens/DelayRange.h"

namespace {

TEST(DelayRangeTest, EachUnitsHighestFigureIsItsFigureScaledFromItsPercentTo100) {
    struct Case {
        const char* text;
        double percent;
        const char* shown[3];  // null: unknown
        double taken[3];       // the largest figure taken, where known
    };
    const Case cases[] = {
        // 10 ms of 100: the two-decimal figures leave 0.05 open once scaled by ten.
        {"10.00/11.26/3.43", 10.0, {"100", "112.6", "34.3"}, {100.05, 112.65, 34.35}},
        // At the top the figures are the bounds, give or take half their last place.
        {"100.00/112.54/34.30", 100.0, {"100", "112.54", "34.3"}, {100.005, 112.545, 34.305}},
        // A unit writing fewer decimals leaves more open.
        {"50/56.3/17.2", 50.0, {"100", "112.6", "34.4"}, {101.0, 112.7, 34.5}},
        // A delay at 0 tells nothing, in any unit.
        {"0.00/0.00/0.00", 0.0, {nullptr, nullptr, nullptr}, {}},
        {"0.00/0.00/0.00", 12.0, {nullptr, nullptr, nullptr}, {}},
        // A part that is no number says nothing of its unit; a missing one is no unit at all.
        {"25.00/abc/8.58", 25.0, {"100", nullptr, "34.32"}, {100.02, 0.0, 34.34}},
        {"25.00", 25.0, {"100", nullptr, nullptr}, {100.02}},
        {"1/2/3/4", 1.0, {"100", "200", "300"}, {150.0, 250.0, 350.0}},
        // A percent so small, or a figure so large, that the range comes out endless is no range:
        // it would take every figure.
        {"10.00/11.26/3.43", 1e-320, {nullptr, nullptr, nullptr}, {}},
        {"10.00/11.26/3.43", 1e-40, {nullptr, nullptr, nullptr}, {}},
        {"1e308/11.26/3.43", 50.0, {nullptr, "22.52", "6.86"}, {0.0, 22.53, 6.87}},
        {"9.99/10.00", 1e-6, {"999000000", nullptr, nullptr}, {999500000.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.percent) + "%");
        const auto ranges = DelayRange::fromReport(c.text, c.percent);
        for (size_t j = 0; j < 3; ++j) {
            if (!c.shown[j]) {
                EXPECT_TRUE(j >= ranges.size() || !ranges[j]) << "unit " << j;
                continue;
            }
            ASSERT_LT(j, ranges.size());
            ASSERT_TRUE(ranges[j].has_value()) << "unit " << j;
            EXPECT_EQ(DelayRange::figureText(ranges[j]->shown), c.shown[j]) << "unit " << j;
            EXPECT_NEAR(ranges[j]->taken, c.taken[j], 1e-9 * std::max(1.0, c.taken[j])) << "unit " << j;
        }
    }
}

TEST(DelayRangeTest, AFigureOutsideTheRangeIsToldTheRangeInTheBoxsUnitWithAnExampleInsideIt) {
    const auto ranges = DelayRange::fromReport("10.00/11.26/3.43", 10.0);
    ASSERT_EQ(ranges.size(), 3u);
    struct Case {
        const char* typed;
        std::optional<DelayRange::Highest> highest;
        const char* unit;
        const char* text;
        const char* cause;
    };
    const Case cases[] = {
        {"150", ranges[0], "ms", "A delay is 0 to 100 ms", "Type a figure in that range, like 12.5"},
        {"-3", ranges[1], "ft", "A delay is 0 to 112.6 ft", "Type a figure in that range, like 12.5"},
        {" 40,5 ", ranges[2], "m", "A delay is 0 to 34.3 m", "Type a figure in that range, like 12.5"},
        {"11", DelayRange::fromReport("1.00", 10.0)[0], "m", "A delay is 0 to 10 m",
         "Type a figure in that range, like 5"},
        {"-1", std::nullopt, "ms", "A delay is 0 or more, like 12.5", ""},
        {"-1", DelayRange::fromReport("10.00", 1e-320)[0], "ms", "A delay is 0 or more, like 12.5", ""},
    };
    for (const Case& c : cases) {
        const DelayRange::Refusal said = DelayRange::refusal(c.typed, c.highest, c.unit);
        EXPECT_EQ(said.text, c.text) << c.typed;
        EXPECT_EQ(said.cause, c.cause) << c.typed;
        EXPECT_LE(said.text.size(), 32u) << "within the length screens keep their messages to";
    }
}

// "12" lies in the range: a message about the range would leave the user to guess that the "ms" in
// "12ms", or the blank in "4 2", is what was wrong. What could not be read is named instead.
TEST(DelayRangeTest, ATextThatIsNoFigureIsToldWhatInItCouldNotBeRead) {
    const auto ms = DelayRange::fromReport("10.00/11.26/3.43", 10.0)[0];
    const std::string rule = "Type digits and one point: a delay is 0 to 100 ms, like 12.5";
    struct Case {
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {"12ms", "\"ms\" is not part of a figure"},
        {"12 ms", "\"ms\" is not part of a figure"},
        {"1e3", "\"e\" is not part of a figure"},
        {"abc", "\"abc\" is not part of a figure"},
        {"5-", "\"-\" is not part of a figure"},
        {"12\xC2\xB5s", "\"\xC2\xB5s\" is not part of a figure"},
        {"7\x01", "the character byte 0x01 is not part of a figure"},
        {"abcdefghijklmnopqrstuvwxyz", "\"abcdefghijkl...\" is not part of a figure"},
        {"4 2", "A blank cannot be in a figure"},
        {"4\xC2\xA0"
         "2",
         "A blank cannot be in a figure"},
        {"1,5,2", "The second \",\" cannot be read"},
        {"1.5,2", "The second \",\" cannot be read"},  // named as typed, a comma or a point
        {"1.5.", "The second \".\" cannot be read"},
        {"-", "A figure needs a digit"},
        {".", "A figure needs a digit"},
    };
    for (const Case& c : cases) {
        const DelayRange::Refusal said = DelayRange::refusal(c.typed, ms, "ms");
        EXPECT_EQ(said.text, c.text) << c.typed;
        EXPECT_EQ(said.cause, rule) << c.typed;
    }
    const DelayRange::Refusal empty = DelayRange::refusal("  ", ms, "ms");
    EXPECT_EQ(empty.text, "The box holds no figure");
    EXPECT_EQ(empty.cause, "Type one: a delay is 0 to 100 ms, like 12.5");
    // Without a known range the rule still says what a figure is.
    EXPECT_EQ(DelayRange::refusal("12ms", std::nullopt, "ms").cause,
              "Type digits and one point: a delay is 0 or more, like 12.5");
}

}  // namespace
