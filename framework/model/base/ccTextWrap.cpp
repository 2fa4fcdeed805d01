#include "framework/model/base/ccTextWrap.h"

#include <algorithm>
#include <cctype>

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

/// Punctuation that belongs to the word before it.
bool isMark(uint32_t c) {
    return (c < 128 && std::ispunct(int(c))) || c == 0x2026;  // U+2026: the ellipsis
}

/// Whether the word that starts at `word` is made of marks alone.
bool startsWithMarksOnly(const ccTextLine& line, size_t word) {
    size_t i = word;
    for (; i < line.size() && line[i] != ' '; ++i)
        if (!isMark(line[i])) return false;
    return i > word;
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
    const size_t none = line.size();
    // The last space in [begin, end), or none.
    const auto spaceBefore = [&](size_t begin, size_t end) {
        for (size_t i = end; i > begin;)
            if (line[--i] == ' ') return i;
        return none;
    };
    // The space that ends the word starting at `word`, or the line's end.
    const auto wordEnd = [&](size_t word) {
        return size_t(std::find(at(word), line.end(), uint32_t(' ')) - line.begin());
    };
    size_t from = 0;
    for (;;) {
        const size_t fit = from < line.size() ? fittingLength(line, from, width, measure) : 0;
        const size_t stop = from + fit;
        if (stop >= line.size()) {
            out.emplace_back(at(from), line.end());
            return out;
        }
        size_t space = line[stop] == ' ' ? stop : spaceBefore(from, stop);
        if (space == none && breakWithoutSpace) {
            // Broken inside a word, a mark still does not open the next line.
            const size_t cut = stop - 1 > from && isMark(line[stop]) ? stop - 1 : stop;
            out.emplace_back(at(from), at(cut));
            from = cut;
            continue;
        }
        if (space == none) space = wordEnd(stop);
        // A break that would open the next line with a word of marks alone ("?", ":") moves back a
        // word, or, on a line of one word, on past the marks, which stay with the word they follow.
        if (space < line.size() && startsWithMarksOnly(line, space + 1)) {
            size_t earlier = space;
            do {
                earlier = spaceBefore(from + 1, earlier);
            } while (earlier != none && startsWithMarksOnly(line, earlier + 1));
            if (earlier != none) {
                space = earlier;
            } else {
                while (space < line.size() && startsWithMarksOnly(line, space + 1)) space = wordEnd(space + 1);
            }
        }
        out.emplace_back(at(from), at(space));
        if (space >= line.size()) return out;
        from = space + 1;
    }
}

}  // namespace fw
