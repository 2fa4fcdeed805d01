// UnitVariable: one state variable as the fake unit holds it, with the four value aspects, the
// enabled and exists flags and the list of choices.
//
// A plain value. The fake unit keeps its table under its own lock; tests read and replace copies.
#pragma once

#include <string>
#include <vector>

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

    /// A linear law between min and max (min < max): changing units, percent, raw or a numeric text
    /// recomputes the other three, the text through `format` (printf, one double).
    bool linked = false;
    double min = 0.0;
    double max = 100.0;
    std::string format = "%g";

    /// A meter that moves (linked only): every read of it (get or asyncget) first steps it along
    /// a slow, uneven wave between min and max, so a polled meter shows life. Deterministic: the
    /// n-th read gives the same value in every run.
    bool moving = false;
    /// Where on the wave a moving meter stands; starts from its path so meters differ.
    double phase = 0.0;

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

    /// Sets units and derives percent, raw and text when the law is linked.
    void setUnits(double value);
    /// One step of a moving meter (nothing for any other variable).
    void advance();
};

/// The number text the fake unit writes for units and percent ("%.10g").
std::string formatNumber(double value);

}  // namespace fakeunit
