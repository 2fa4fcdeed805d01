// The one rule of number boxes: a typed text is one figure, taken whole in its shown form, or
// refused whole; never another number made of some of its characters.
#include <gtest/gtest.h>

#include <string>

#include "controls/widgets/NumberEntry.h"

namespace {

constexpr const char* kRefused = nullptr;

struct Case {
    const char* typed;
    const char* taken;  ///< the shown form, or kRefused
};

void expectTable(NumberEntry::Rule const& rule, std::initializer_list<Case> cases) {
    for (Case const& c : cases) {
        std::string figure = "(untouched)";
        const bool taken = NumberEntry::read(c.typed, rule, figure);
        if (c.taken) {
            EXPECT_TRUE(taken) << '"' << c.typed << '"';
            EXPECT_EQ(figure, c.taken) << '"' << c.typed << '"';
        } else {
            EXPECT_FALSE(taken) << '"' << c.typed << "\" was taken as " << figure;
            EXPECT_EQ(figure, "(untouched)") << '"' << c.typed << '"';
        }
    }
}

NumberEntry::Rule decimal() {
    NumberEntry::Rule rule;
    rule.fraction = true;
    return rule;
}

TEST(NumberEntry, AFigureIsTakenWholeInItsShownFormOrRefusedWhole) {
    expectTable(decimal(), {
                               {"12.5", "12.5"},
                               {"12.50", "12.50"},  // the fraction's digits as typed
                               {"1,5", "1.5"},      // a decimal comma is the point
                               {"5.", "5"},         // a point with no fraction is the whole number
                               {",25", "0.25"},
                               {"-.5", "-0.5"},
                               {"+7", "7"},
                               {"007.5", "7.5"},
                               {"000", "0"},
                               {"-0", "0"},
                               {" 42\t", "42"},    // blanks at the ends are no part of it
                               {"1e3", kRefused},  // not 13, nor 1000: no exponent
                               {"1E3", kRefused},
                               {"1,5,2", kRefused},    // not 1.52
                               {"1.000,5", kRefused},  // no thousands separator
                               {"4 2", kRefused},      // not 42
                               {"12ms", kRefused},     // no unit
                               {"0x10", kRefused},
                               {"inf", kRefused},
                               {"nan", kRefused},
                               {"--1", kRefused},
                               {"1-", kRefused},
                               {"-", kRefused},
                               {".", kRefused},
                               {"", kRefused},
                               {"  ", kRefused},
                               {"１２", kRefused},  // digits beyond ASCII
                               {"1\xC2\xA0", "1"},  // a no-break space copied along is a blank too
                               {"1\xC2\xA0" "5", kRefused},
                           });
}

TEST(NumberEntry, EachKindOfBoxHasItsOwnRangeAndEmptyText) {
    // The proxy port: a whole number from 1 to 65535; an empty text is no port given.
    NumberEntry::Rule port;
    port.lowest = 1;
    port.highest = 65535;
    port.emptyTaken = true;
    expectTable(port, {
                          {"3128", "3128"},
                          {"080", "80"},  // a leading zero is still the number 80
                          {"65535", "65535"},
                          {"1", "1"},
                          {"", ""},
                          {" ", ""},
                          {"8.5", kRefused},  // not 85
                          {"8,5", kRefused},
                          {"80.", kRefused},  // a whole number has no point
                          {"0", kRefused},
                          {"65536", kRefused},
                          {"99999999999999999999", kRefused},
                          {"-80", kRefused},
                          {"80a", kRefused},
                      });

    // A delay: a decimal figure of 0 or more; an empty box is no figure.
    NumberEntry::Rule delay = decimal();
    delay.lowest = 0;
    expectTable(delay, {
                           {"0", "0"},
                           {"-0", "0"},
                           {"12.5", "12.5"},
                           {"1000000", "1000000"},
                           {"-0.5", kRefused},
                           {"-3", kRefused},
                           {"", kRefused},
                           {"1e3", kRefused},
                       });

    // A gain: signed, within its range.
    NumberEntry::Rule gain = decimal();
    gain.lowest = -60;
    gain.highest = 20;
    expectTable(gain, {
                          {"-3.5", "-3.5"},
                          {"+12", "12"},
                          {"-60", "-60"},
                          {"20.0", "20.0"},
                          {"-60.5", kRefused},
                          {"20.01", kRefused},
                          {"-", kRefused},
                      });
}

// Every number box names what it could not read in the same words, a delay's figure or a port's
// whole number alike; a text that reads as a number has nothing unreadable, whatever its range.
TEST(NumberEntry, WhatCouldNotBeReadIsNamedAsTyped) {
    NumberEntry::Rule whole;
    whole.lowest = 1;
    whole.highest = 65535;
    const struct {
        bool fraction;
        const char* typed;
        const char* said;
    } cases[] = {
        {true, "12.5", ""},
        {true, "-3", ""},  // out of a delay's range, but a figure
        {false, "70000", ""},
        {false, "0", ""},
        {true, "12ms", "\"ms\" is not part of a figure"},
        {false, "12ms", "\"ms\" is not part of a whole number"},
        {false, "8.5", "\".\" is not part of a whole number"},
        {false, "8,5", "\",\" is not part of a whole number"},
        {true, "1,5,2", "The second \",\" cannot be read"},  // the comma as typed, not a point
        {true, "1,5.2", "The second \".\" cannot be read"},
        {true, "4 2", "A blank cannot be in a figure"},
        {false, "4 2", "A blank cannot be in a whole number"},
        {true, "-", "A figure needs a digit"},
        {false, "+", "A whole number needs a digit"},
        {true, " ", "The box holds no figure"},
        {false, "", "The box holds no whole number"},
    };
    for (auto const& c : cases) {
        NumberEntry::Rule rule = c.fraction ? decimal() : whole;
        EXPECT_EQ(NumberEntry::unreadable(c.typed, rule), c.said) << '"' << c.typed << '"';
    }
}

}  // namespace
