#include "framework/model/base/ccTextWrap.h"

#include <algorithm>

namespace fw {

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
    ccTextLine current;
    for (uint32_t c : line) {
        ccTextLine candidate = current;
        candidate.push_back(c);
        if (current.empty() || measure(candidate) <= width) {
            current.swap(candidate);
            continue;
        }
        if (c == ' ') {
            out.push_back(current);
            current.clear();
            continue;
        }
        auto space = std::find(current.rbegin(), current.rend(), uint32_t(' '));
        if (space != current.rend()) {
            const long at = long(current.rend() - space) - 1;
            out.emplace_back(current.begin(), current.begin() + at);
            ccTextLine rest(current.begin() + at + 1, current.end());
            rest.push_back(c);
            current.swap(rest);
        } else if (breakWithoutSpace) {
            out.push_back(current);
            current.assign(1, c);
        } else {
            current.swap(candidate);
        }
    }
    out.push_back(current);
    return out;
}

}  // namespace fw
