#include "controls/widgets/NumberEntry.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "controls/widgets/TextBoxRules.h"
#include "core/values/Blanks.h"
#include "framework/model/base/ccUTF8.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The longest run of characters a refusal names; a longer one is cut, "..." after it.
constexpr size_t kMostNamedCharacters = 12;

bool isFigureCharacter(char c, bool fraction) {
    return isDigit(c) || (fraction && (c == '.' || c == ','));
}

/// The first run of characters that no figure holds: not a digit, a point (of a decimal figure) or
/// a blank, nor a sign at the text's start (`text` has no blanks at its ends). Empty when there is
/// none.
std::string firstNonFigureRun(std::string const& text, bool fraction) {
    size_t at = text[0] == '+' || text[0] == '-' ? 1 : 0;
    while (at < text.size() && (isFigureCharacter(text[at], fraction) || Blanks::blankAt(text, at) > 0))
        at += std::max<size_t>(1, Blanks::blankAt(text, at));
    std::string run;
    size_t characters = 0;
    while (at < text.size() && !isFigureCharacter(text[at], fraction) && Blanks::blankAt(text, at) == 0) {
        if (characters == kMostNamedCharacters) return run + "...";
        const size_t length = std::max<size_t>(1, fw::utf8SequenceLength(text, at));
        run += text.substr(at, length);
        at += length;
        ++characters;
    }
    return run;
}

}  // namespace

const char* NumberEntry::figureWord(Rule const& rule) {
    return rule.fraction ? "figure" : "whole number";
}

std::string NumberEntry::unreadable(std::string const& typed, Rule const& rule) {
    Rule anyRange = rule;
    anyRange.lowest = -HUGE_VAL;
    anyRange.highest = HUGE_VAL;
    anyRange.emptyTaken = false;
    std::string figure;
    if (read(typed, anyRange, figure)) return {};
    const std::string text = Blanks::trim(typed);
    const std::string word = figureWord(rule);
    if (text.empty()) return "The box holds no " + word;
    const std::string other = firstNonFigureRun(text, rule.fraction);
    if (!other.empty()) return TextBoxRules::named(other) + " is not part of a " + word;
    for (size_t at = 0; at < text.size(); ++at)
        if (Blanks::blankAt(text, at) > 0) return "A blank cannot be in a " + word;
    const size_t first = text.find_first_of(".,");
    const size_t second = first == std::string::npos ? first : text.find_first_of(".,", first + 1);
    if (second != std::string::npos)
        return "The second " + TextBoxRules::named(text.substr(second, 1)) + " cannot be read";
    return std::string(rule.fraction ? "A figure" : "A whole number") + " needs a digit";
}

bool NumberEntry::read(std::string const& typed, Rule const& rule, std::string& figure) {
    const std::string text = Blanks::trim(typed);
    const size_t end = text.size();
    if (end == 0) {
        if (rule.emptyTaken) figure.clear();
        return rule.emptyTaken;
    }

    size_t at = 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    std::string whole, fraction;
    while (at < end && isDigit(text[at])) whole += text[at++];
    if (rule.fraction && at < end && (text[at] == '.' || text[at] == ',')) {
        ++at;
        while (at < end && isDigit(text[at])) fraction += text[at++];
    }
    // Anything left over (a letter, a second point or sign, a blank inside) makes it no figure.
    if (at != end || (whole.empty() && fraction.empty())) return false;

    const size_t firstSignificant = whole.find_first_not_of('0');
    whole = firstSignificant == std::string::npos ? "0" : whole.substr(firstSignificant);
    std::string shown = fraction.empty() ? whole : whole + "." + fraction;

    // Read in no locale's own way: the point is '.', whatever the process's locale says.
    std::istringstream in(shown);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value)) return false;
    if (negative && value != 0.0) {
        value = -value;
        shown = "-" + shown;
    }
    if (!(value >= rule.lowest && value <= rule.highest)) return false;
    figure = shown;
    return true;
}
