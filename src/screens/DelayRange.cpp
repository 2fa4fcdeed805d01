#include "screens/DelayRange.h"

#include <boost/tokenizer.hpp>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "controls/widgets/NumberEntry.h"
#include "core/values/Blanks.h"

namespace {

constexpr double kDelayExampleFigure = 12.5;
/// From here on a figure no longer fits the refusal's message ("A delay is 0 to 999999999.99 ms").
constexpr double kTooHighToSay = 1e9;

// The part's leading number and the place of its last digit (0.01 for "11.26"); false when it does
// not begin with a number. Read with a '.', as the unit writes it, whatever the locale.
bool readReportedFigure(std::string const& part, double& value, double& lastPlace) {
    std::istringstream in(part);
    in.imbue(std::locale::classic());
    if (!(in >> value)) return false;
    const size_t point = part.find('.');
    size_t decimals = 0;
    if (point != std::string::npos)
        while (point + 1 + decimals < part.size() &&
               std::isdigit(static_cast<unsigned char>(part[point + 1 + decimals])))
            ++decimals;
    lastPlace = std::pow(10.0, -double(decimals));
    return true;
}

}  // namespace

const char* const DelayRange::kNoRangeText = "A delay is 0 or more, like 12.5";

std::vector<std::optional<DelayRange::Highest>> DelayRange::fromReport(std::string const& amountText,
                                                                       double percent) {
    std::vector<std::optional<Highest>> out;
    const boost::char_separator<char> slash("/");  // drops the empty pieces, as the boxes do
    const boost::tokenizer<boost::char_separator<char>> parts(amountText, slash);
    for (std::string const& part : parts) {
        if (out.size() == 3) break;
        double value = 0.0, lastPlace = 0.0;
        if (!(percent > 0.0) || !std::isfinite(percent) || !readReportedFigure(part, value, lastPlace) ||
            !(value > 0.0) || !std::isfinite(value)) {
            out.emplace_back();
            continue;
        }
        const double scale = 100.0 / percent;
        Highest highest;
        highest.shown = std::round(value * scale * 100.0) / 100.0;
        // The unit rounded its figure by at most half its last place; scaled up, so may the estimate.
        highest.taken = (value + lastPlace / 2.0) * scale;
        // A tiny percent scales a figure past every double, or past any figure the message could
        // say: such a range is none, and would take any figure.
        if (!std::isfinite(highest.taken) || !(highest.shown > 0.0) || !(highest.shown < kTooHighToSay)) {
            out.emplace_back();
            continue;
        }
        out.emplace_back(highest);
    }
    return out;
}

std::string DelayRange::figureText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << value;
    std::string text = out.str();
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

DelayRange::Refusal DelayRange::refusal(std::string const& typed, std::optional<Highest> const& highest,
                                        std::string const& unit) {
    const std::string range =
        highest ? "0 to " + figureText(highest->shown) + (unit.empty() ? "" : " " + unit) : "0 or more";
    const double example =
        !highest || kDelayExampleFigure <= highest->shown ? kDelayExampleFigure : highest->shown / 2.0;
    const std::string like = ", like " + figureText(example);
    std::string figure;
    NumberEntry::Rule anyFigure;
    anyFigure.fraction = true;
    if (NumberEntry::read(typed, anyFigure, figure)) {
        // A figure, outside the range: the range is what was wrong.
        if (!highest) return {kNoRangeText, ""};
        return {"A delay is " + range, "Type a figure in that range" + like};
    }
    // No figure at all: "A delay is 0 to 100 ms" would leave the user to guess what was wrong with
    // "12ms" or "4 2", so what could not be read is named.
    const std::string rule = "Type digits and one point: a delay is " + range + like;
    if (Blanks::trim(typed).empty())
        return {"The box holds no figure", "Type one: a delay is " + range + like};
    return {NumberEntry::unreadable(typed, anyFigure), rule};
}
