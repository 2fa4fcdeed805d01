// NumberEntry: the one rule by which a number box reads what was typed into it.
//
// A typed text is taken whole as one figure or refused whole: it is never turned into a different
// number made of some of its characters ("1e3" is not 13, "8.5" is not 85). A figure is, with blanks
// (Blanks) at either end ignored: an optional sign, decimal digits (leading zeros allowed: "080" is 80) and,
// for a decimal figure, one decimal point ('.' or ',') with digits on at least one side of it. No
// exponent, no thousands separator, no unit, no blank inside. What is taken is given back in the
// form the box shows and sends: no '+', no leading zeros, '.' as the point, a point with no fraction
// dropped ("5." is 5, ",25" is 0.25), the fraction's digits as typed. Pure; any thread.
#pragma once

#include <cmath>
#include <string>

class NumberEntry {
public:
    /// What figures a box takes.
    struct Rule {
        /// A decimal figure (digits, a point, digits); otherwise a whole number.
        bool fraction = false;
        /// The range a figure must lie in, both ends included.
        double lowest = -HUGE_VAL;
        double highest = HUGE_VAL;
        /// Whether an empty text (blanks only) is taken, as no figure given; otherwise refused.
        bool emptyTaken = false;
    };

    /// Whether `typed` is one figure of `rule`; when it is, `figure` becomes its shown form (empty
    /// for an empty text the rule takes). `figure` is left alone when the text is refused.
    static bool read(std::string const& typed, Rule const& rule, std::string& figure);

    /// Why `typed` is no figure of `rule`'s kind at all, its range aside, named by what could not be
    /// read: the first run of characters no such figure holds ("\"ms\" is not part of a figure",
    /// for "12ms" or "1e3"'s "e"; a point in a whole number: "\".\" is not part of a whole number"),
    /// else a blank inside it ("4 2"), a second point, named as typed ("1,5,2": "The second \",\"
    /// cannot be read"), no digit at all, or nothing typed ("The box holds no figure"). Empty when
    /// the text reads as a figure of the kind (in or out of range).
    static std::string unreadable(std::string const& typed, Rule const& rule);
    /// The word for a figure of `rule`'s kind: "figure", or "whole number".
    static const char* figureWord(Rule const& rule);
};
