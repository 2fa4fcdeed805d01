/*
 * Keeps the four aspects of a variable (units, percent, raw and text) in step. For a variable with
 * a law, a range or choices, apply, bump and advance turn what they get into units and end in
 * setUnits, which limits the value and derives the rest. Strings and plain variables have nothing
 * to derive, so a write just stores the aspect it names. replyFields formats the stored aspects
 * and computes nothing, so a change must leave them consistent.
 */
#include "tools/fakeunit/UnitVariable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fakeunit {

namespace {

// A leading decimal number, as the unit's console reads a value; false when there is none.
bool parseNumber(std::string const& text, double& out) {
    // Trailing text is ignored, so "20ms" gives 20; without a number, `out` keeps its old value.
    char const* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin) return false;
    out = value;
    return true;
}

std::string leadingSpaceQuoted(std::string const& text) {
    // The leading space separates the fields, so replies are built by plain concatenation.
    return " \"" + text + "\"";
}

// The milliseconds of a delay text: the number in the unit after it ("ms" or none, "ft", "m"); an
// unknown unit leaves `current`.
double delayUnits(std::string const& text, double number, double current) {
    // The skipped set includes the space, so "20 ms" and "20ms" both leave "ms". The delay's own
    // text "10.00/11.25/3.43" leaves "/11.25/3.43", an unknown unit, so writing it back changes
    // nothing.
    size_t at = text.find_first_not_of("0123456789.+-eE ");
    std::string unit = at == std::string::npos ? "" : text.substr(at);
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    if (unit.empty() || unit == "ms") return number;
    if (unit == "ft") return number / UnitVariable::kFeetPerMs;
    if (unit == "m") return number / UnitVariable::kMetresPerMs;
    return current;
}

}  // namespace

std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::vector<std::string> UnitVariable::choiceTexts() const {
    // The variable's own choices take precedence over the law's enumeration texts.
    if (!choices.empty() || !law) return choices;
    return law->enums();
}

void UnitVariable::setUnits(double value) {
    if (law) {
        // Clamped first, so that the other aspects describe the value actually held.
        units = law->clamp(value);
        percent = law->percentOf(units);
        raw = law->raw(units);
        text = law->text(units);
    } else if (linked) {
        // fmax and fmin pass over a NaN operand, so a NaN value ends up as min.
        units = std::fmin(max, std::fmax(min, value));
        percent = (units - min) / (max - min) * 100.0;
        raw = formatNumber(units);
        char buffer[256];
        if (delay)
            std::snprintf(buffer, sizeof buffer, "%.2f/%.2f/%.2f", units, units * kFeetPerMs,
                          units * kMetresPerMs);
        else
            std::snprintf(buffer, sizeof buffer, format.c_str(), units);
        text = buffer;
    } else if (isChoice()) {
        // Needs at least one choice, or the unsigned size would wrap. With three choices, 1.6
        // rounds to index 2 and gives percent 100; a single choice reports 0, which avoids
        // dividing by zero.
        double last = static_cast<double>(choices.size() - 1);
        double index = std::isnan(value) ? 0.0 : std::fmin(last, std::fmax(0.0, std::round(value)));
        units = index;
        percent = last > 0.0 ? index / last * 100.0 : 0.0;
        raw = formatNumber(index);
        text = choices[static_cast<size_t>(index)];
    } else {
        // A plain variable's other aspects are independent and stay as they are.
        units = value;
    }
}

void UnitVariable::advance() {
    if (!movingTexts.empty()) {
        std::string next = movingTexts[movingAt % movingTexts.size()];
        movingAt = (movingAt + 1) % movingTexts.size();
        if (isString) {
            text = next;
        } else {
            // Goes through applyText so that a numeric variable's units, percent and raw follow
            // the text.
            applyText(next);
        }
        return;
    }
    if (!moving || !(linked || law)) return;
    double low = law ? law->min() : min;
    double high = law ? law->max() : max;
    // About six seconds a cycle at eight to ten steps a second, with a faster ripple on top; the
    // level stays in the upper part of the range, as programme material does.
    phase += 0.13;
    // The sum runs between 0.28 and 0.96, so a range of -40 to 0 moves between -28.8 and -1.6.
    double level = 0.62 + 0.22 * std::sin(phase) + 0.12 * std::sin(3.7 * phase + 1.0);
    setUnits(low + (high - low) * std::fmin(1.0, std::fmax(0.0, level)));
}

void UnitVariable::applyText(std::string const& value) {
    double number = 0.0;
    bool numeric = parseNumber(value, number);
    if (law || isChoice()) {
        std::vector<std::string> texts = choiceTexts();
        // An exact text match comes before the number: with choices "10" and "20", the text "10"
        // selects index 0. For a law this takes the position of an enumeration text as its units.
        auto named = std::find(texts.begin(), texts.end(), value);
        if (named != texts.end()) {
            setUnits(static_cast<double>(named - texts.begin()));
        } else if (law) {
            setUnits(law->unitsOfText(value));
        } else if (numeric) {
            setUnits(number);
        }
        // A choice variable keeps its value for a text that is none of its choices.
    } else if (linked && numeric && delay) {
        setUnits(delayUnits(value, number, units));
    } else if (linked && numeric) {
        setUnits(number);
    } else {
        // Reached by plain variables and by linear ones given no number; the other aspects keep
        // their values.
        text = value;
    }
}

void UnitVariable::apply(std::string const& suffix, std::vector<std::string> const& values) {
    if (values.empty()) return;
    double number = 0.0;
    if (isString) {
        text = values[0];
        return;
    }
    bool derived = law || linked || isChoice();
    if (suffix == "\\*") {
        if (derived) {
            // The fields come as text, units, percent, raw. Units win over the text, and percent
            // and raw are ignored here because they are derived: {"Off", "1", "0", "0"} sets
            // Off/On to "On".
            if (values.size() > 1 && parseNumber(values[1], number)) {
                setUnits(number);
            } else {
                applyText(values[0]);
            }
            return;
        }
        text = values[0];
        // A missing or unreadable field leaves its aspect unchanged.
        if (values.size() > 1 && parseNumber(values[1], number)) units = number;
        if (values.size() > 2 && parseNumber(values[2], number)) percent = number;
        if (values.size() > 3) raw = values[3];
        return;
    }
    std::string const& value = values[0];
    bool numeric = parseNumber(value, number);
    if (suffix == "\\f") {
        if (numeric) setUnits(number);
    } else if (suffix == "\\%") {
        if (!numeric) return;
        if (law) {
            setUnits(law->unitsAt(number));
        } else if (linked) {
            // The inverse of the percentage in setUnits: 50 on -80 to 10 gives -35.
            setUnits(min + number / 100.0 * (max - min));
        } else if (isChoice()) {
            setUnits(number / 100.0 * static_cast<double>(choices.size() - 1));
        } else {
            percent = number;
        }
    } else if (suffix == "\\r") {
        if (law) {
            setUnits(law->unitsOfRaw(value));
        } else if (derived) {
            // For linear and choice variables raw is the units as text, so both are written alike.
            if (numeric) setUnits(number);
        } else {
            raw = value;
        }
    } else {
        applyText(value);
    }
}

void UnitVariable::bump(std::string const& suffix, std::string const& delta) {
    double step = 0.0;
    if (isString || !parseNumber(delta, step)) return;
    if (suffix == "\\%") {
        // Stepping the position and not the units lets a law apply its own mapping; apply then
        // limits the result.
        apply(suffix, {formatNumber(percent + step)});
    } else if (suffix == "\\r" && !(law || linked || isChoice())) {
        double current = 0.0;
        parseNumber(raw, current);
        raw = formatNumber(current + step);
    } else {
        // Also serves "\r" on derived variables, and a choice steps to its neighbour and stops at
        // either end.
        setUnits(units + step);
    }
}

std::string UnitVariable::replyFields(std::string const& suffix) const {
    if (suffix == "\\Enabled") return leadingSpaceQuoted(enabled ? "true" : "false");
    if (suffix == "\\step") return leadingSpaceQuoted(step);
    // Placed after the two status aspects, which strings answer too; "\*" on a string therefore
    // returns one field, not four.
    if (isString) return leadingSpaceQuoted(text);
    if (suffix == "\\f") return leadingSpaceQuoted(formatNumber(units));
    if (suffix == "\\%") return leadingSpaceQuoted(formatNumber(percent));
    if (suffix == "\\r") return leadingSpaceQuoted(raw);
    if (suffix == "\\*") {
        // Same field order as apply reads for "\*", so a reply can be written back.
        return leadingSpaceQuoted(text) + leadingSpaceQuoted(formatNumber(units)) +
               leadingSpaceQuoted(formatNumber(percent)) + leadingSpaceQuoted(raw);
    }
    return leadingSpaceQuoted(text);
}

}  // namespace fakeunit
