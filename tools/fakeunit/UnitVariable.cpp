#include "UnitVariable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fakeunit {

namespace {

// A leading decimal number, as the unit's console reads a value; false when there is none.
bool parseNumber(std::string const& text, double& out) {
    char const* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin) return false;
    out = value;
    return true;
}

std::string quoted(std::string const& text) {
    return " \"" + text + "\"";
}

}  // namespace

std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

void UnitVariable::setUnits(double value) {
    units = value;
    if (!linked) return;
    if (units < min) units = min;
    if (units > max) units = max;
    percent = (units - min) / (max - min) * 100.0;
    raw = formatNumber(units);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format.c_str(), units);
    text = buffer;
}

void UnitVariable::advance() {
    if (!moving || !linked) return;
    // About six seconds a cycle at the eight reads a second of a polled meter, with a faster
    // ripple on top; the level stays in the upper part of the range, as programme material does.
    phase += 0.13;
    double level = 0.62 + 0.22 * std::sin(phase) + 0.12 * std::sin(3.7 * phase + 1.0);
    setUnits(min + (max - min) * std::fmin(1.0, std::fmax(0.0, level)));
}

void UnitVariable::apply(std::string const& suffix, std::vector<std::string> const& values) {
    if (values.empty()) return;
    double number = 0.0;
    if (isString) {
        text = values[0];
        return;
    }
    if (suffix == "\\*") {
        if (linked && values.size() > 1 && parseNumber(values[1], number)) {
            setUnits(number);
            return;
        }
        text = values[0];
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
        if (linked) {
            setUnits(min + number / 100.0 * (max - min));
        } else {
            percent = number;
        }
    } else if (suffix == "\\r") {
        if (linked && numeric) {
            setUnits(number);
        } else {
            raw = value;
        }
    } else {
        if (linked && numeric) {
            setUnits(number);
        } else {
            text = value;
        }
    }
}

void UnitVariable::bump(std::string const& suffix, std::string const& delta) {
    double step = 0.0;
    if (isString || !parseNumber(delta, step)) return;
    if (suffix == "\\%") {
        apply(suffix, {formatNumber(percent + step)});
    } else if (suffix == "\\r" && !linked) {
        double current = 0.0;
        parseNumber(raw, current);
        raw = formatNumber(current + step);
    } else {
        setUnits(units + step);
    }
}

std::string UnitVariable::replyFields(std::string const& suffix) const {
    if (suffix == "\\Enabled") return quoted(enabled ? "true" : "false");
    if (suffix == "\\step") return quoted(step);
    if (isString) return quoted(text);
    if (suffix == "\\f") return quoted(formatNumber(units));
    if (suffix == "\\%") return quoted(formatNumber(percent));
    if (suffix == "\\r") return quoted(raw);
    if (suffix == "\\*") {
        return quoted(text) + quoted(formatNumber(units)) + quoted(formatNumber(percent)) + quoted(raw);
    }
    return quoted(text);
}

}  // namespace fakeunit
