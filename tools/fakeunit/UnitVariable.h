// UnitVariable: one state variable as the fake unit holds it, with the four value aspects, the
// enabled and exists flags and the list of choices.
//
// Its kind decides how a write of one aspect moves the others:
//   - law: one of the project's control laws over min..max (UnitLaw); units are the master, and
//     percent, raw and text follow as the law maps and formats them;
//   - linear: min..max with a printf format for the text (the older fixture form); a linear delay
//     holds milliseconds and its text is the time with the distances sound travels in it,
//     "ms/ft/m", and a written text may give any one of the three ("20ms", "5ft", "2m");
//   - choice: a list of choices and neither of the above; units, percent and raw are the index of
//     the choice, the text is the choice;
//   - plain: every aspect stores what it is sent; a string variable answers every aspect with its
//     text.
// A plain value. The fake unit keeps its table under its own lock; tests read and replace copies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/fakeunit/UnitLaw.h"

namespace fakeunit {

struct UnitVariable {
    /// Node-less path text without an aspect suffix, e.g. "\\Preset\Input\SV\Gain".
    std::string path;
    /// A text-only state variable: every numeric aspect answers with the text.
    bool isString = false;

    std::string text;
    double units = 0.0;
    double percent = 0.0;
    std::string raw = "0";
    std::string step = "1";
    bool enabled = true;
    bool exists = true;
    std::vector<std::string> choices;

    /// The control law, when the variable follows one of the project's laws.
    std::optional<UnitLaw> law;

    /// A linear law between min and max (min < max): changing units, percent, raw or a numeric text
    /// recomputes the other three, the text through `format` (printf, one double).
    bool linked = false;
    double min = 0.0;
    double max = 100.0;
    std::string format = "%g";
    /// A linear delay in milliseconds, reported as "ms/ft/m" (see above).
    bool delay = false;
    /// Feet and metres sound travels in a millisecond (343 m/s).
    static constexpr double kMetresPerMs = 0.343;
    static constexpr double kFeetPerMs = kMetresPerMs / 0.3048;

    /// A level that moves (law or linear only): each step goes along a slow, uneven wave between
    /// min and max. Deterministic: the n-th step gives the same value in every run.
    bool moving = false;
    /// Where on the wave a moving level stands; starts from its path so levels differ.
    double phase = 0.0;
    /// Texts a variable moves through, one a step, round and round (any kind; written as text).
    std::vector<std::string> movingTexts;
    size_t movingAt = 0;

    // --- Changes as the unit applies them ---

    /// Applies a new value to the aspect named by `suffix` ("\$", "\f", "\%", "\r", "\*" or "" for
    /// text); "\*" takes the text, units, percent and raw from `values` as far as present.
    void apply(std::string const& suffix, std::vector<std::string> const& values);
    /// Adds `delta` to the aspect named by `suffix` (numeric aspects; text and raw through units).
    void bump(std::string const& suffix, std::string const& delta);

    // --- Answers ---

    /// The value fields of a reply for the aspect named by `suffix`, each quoted and preceded by one
    /// blank: one field for a single aspect, four for "\*".
    std::string replyFields(std::string const& suffix) const;
    /// The choices "lc" lists: the variable's own, else its law's enumeration texts.
    std::vector<std::string> choiceTexts() const;

    /// Sets units and derives percent, raw and text for a law, linear or choice variable.
    void setUnits(double value);
    /// Whether the variable moves on its own (a moving level or a list of moving texts).
    bool movesByItself() const { return (moving && (linked || law)) || !movingTexts.empty(); }
    /// One step of a moving variable (nothing for any other variable).
    void advance();

private:
    bool isChoice() const { return !law && !linked && !isString && !choices.empty(); }
    /// A text written as the text aspect.
    void applyText(std::string const& value);
};

/// The number text the fake unit writes for units and percent ("%.10g").
std::string formatNumber(double value);

}  // namespace fakeunit
