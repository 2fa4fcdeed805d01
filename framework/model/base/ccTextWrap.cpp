#include "framework/model/base/ccTextWrap.h"

#include <algorithm>

namespace fw {

namespace {

/// The number of characters of line from `from` on that fit `width`, at least one. The length is
/// doubled and then the gap halved, so a line of k characters costs O(k log k) to measure: texts
/// from outside (a unit's names, its console lines) may be very long.
size_t fittingLength(const ccTextLine& line, size_t from, float width,
                     const std::function<float(const ccTextLine&)>& measure) {
    const size_t rest = line.size() - from;
    auto fits = [&](size_t n) {
        return measure(ccTextLine(line.begin() + long(from), line.begin() + long(from + n))) <= width;
    };
    size_t good = 1, bad = 2;
    while (bad < rest && fits(bad)) {
        good = bad;
        bad *= 2;
    }
    if (bad >= rest) {
        if (good >= rest || fits(rest)) return rest;
        bad = rest;
    }
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    return good;
}

}  // namespace

std::vector<ccTextLine> ccSplitLines(const std::vector<uint32_t>& text) {
    std::vector<ccTextLine> lines;
    ccTextLine current;
    for (uint32_t c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    lines.push_back(current);
    return lines;
}

std::vector<ccTextLine> ccWrapLine(const ccTextLine& line, float width, bool breakWithoutSpace,
                                   const std::function<float(const ccTextLine&)>& measure) {
    std::vector<ccTextLine> out;
    const auto at = [&](size_t i) { return line.begin() + long(i); };
    size_t from = 0;
    for (;;) {
        const size_t fit = from < line.size() ? fittingLength(line, from, width, measure) : 0;
        const size_t stop = from + fit;
        if (stop >= line.size()) {
            out.emplace_back(at(from), line.end());
            return out;
        }
        if (line[stop] == ' ') {
            out.emplace_back(at(from), at(stop));
            from = stop + 1;
            continue;
        }
        const auto space = std::find(std::make_reverse_iterator(at(stop)), std::make_reverse_iterator(at(from)),
                                     uint32_t(' '));
        if (space.base() != at(from)) {
            const size_t spaceAt = size_t(space.base() - line.begin()) - 1;
            out.emplace_back(at(from), at(spaceAt));
            from = spaceAt + 1;
        } else if (breakWithoutSpace) {
            out.emplace_back(at(from), at(stop));
            from = stop;
        } else {
            const auto wordEnd = std::find(at(stop), line.end(), uint32_t(' '));
            out.emplace_back(at(from), wordEnd);
            if (wordEnd == line.end()) return out;
            from = size_t(wordEnd - line.begin()) + 1;
        }
    }
}

}  // namespace fw
