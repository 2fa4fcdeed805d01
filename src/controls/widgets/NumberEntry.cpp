#include "controls/widgets/NumberEntry.h"

#include <locale>
#include <sstream>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool NumberEntry::read(std::string const& typed, Rule const& rule, std::string& figure) {
    size_t begin = 0, end = typed.size();
    while (begin < end && isBlank(typed[begin])) ++begin;
    while (end > begin && isBlank(typed[end - 1])) --end;
    if (begin == end) {
        if (rule.emptyTaken) figure.clear();
        return rule.emptyTaken;
    }

    size_t at = begin;
    bool negative = false;
    if (typed[at] == '+' || typed[at] == '-') negative = typed[at++] == '-';
    std::string whole, fraction;
    while (at < end && isDigit(typed[at])) whole += typed[at++];
    if (rule.fraction && at < end && (typed[at] == '.' || typed[at] == ',')) {
        ++at;
        while (at < end && isDigit(typed[at])) fraction += typed[at++];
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
