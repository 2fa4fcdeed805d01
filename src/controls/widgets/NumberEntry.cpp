#include "controls/widgets/NumberEntry.h"

#include <locale>
#include <sstream>

#include "core/values/Blanks.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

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
