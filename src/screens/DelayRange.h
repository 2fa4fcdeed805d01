// DelayRange: what a delay box takes, learned from the unit's own report of the delay.
//
// The unit gives no bounds of its own, and converts between its units itself; but each report of
// a delay's amount carries the amount in every unit ("ms/ft/m") and its percent of the range. A
// delay runs from 0, so the highest figure of each unit is that unit's figure scaled from its
// percent to 100. The unit writes its figures rounded (to two decimals): the highest figure is
// said rounded the same way, and a figure is taken up to what the rounding leaves open, so that the
// unit's own maximum is never refused. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

class DelayRange {
public:
    /// The highest figure of one unit.
    struct Highest {
        double shown = 0.0;  ///< as the screen says it: the estimate rounded to two decimals
        double taken = 0.0;  ///< the largest figure a box takes: the estimate and its rounding's margin
    };
    /// The highest figure of each unit of one report, in the report's order (milliseconds, feet,
    /// metres); none for a unit when the percent is not above 0 or the unit's figure is not above
    /// 0 (a delay at 0 tells nothing of its range), its part is missing or no number, or the
    /// highest figure comes out endless, not above 0 or too long to say (a billion or more: a
    /// tiny percent).
    static std::vector<std::optional<Highest>> fromReport(std::string const& amountText, double percent);

    /// What the screen says of a refused entry, `typed` as the user typed it. A text that reads as
    /// a figure lies outside the range: the range in the box's unit is the message's text, kept
    /// within RZ4MessageBox::kMaxTextBytes ("A delay is 0 to 112.53 ft"), and an example inside it
    /// its cause ("Type a figure in that range, like 12.5"; half the highest where 12.5 lies beyond
    /// it); without a known range the text is kNoRangeText and there is no cause. A text that does
    /// not read as a figure is named by what could not be read: the first run of characters no
    /// figure holds ("\"ms\" is not part of a figure", for "12ms" or "1e3"'s "e"), else a blank
    /// inside it ("4 2"), a second point ("1,5,2"), no digit at all, or nothing typed; its cause says
    /// what a figure is, with the range ("Type digits and one point: a delay is 0 to 100 ms, like
    /// 12.5").
    struct Refusal {
        std::string text;
        std::string cause;
    };
    static Refusal refusal(std::string const& typed, std::optional<Highest> const& highest,
                           std::string const& unit);
    static const char* const kNoRangeText;

    /// A figure as the screen writes it: at most two decimals, no trailing zeros ("100", "112.6").
    static std::string figureText(double value);
};
