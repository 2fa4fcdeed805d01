// The lines a bitmap-font label shows, read back from its laid-out glyphs: tests of wrapping see what
// the eye meets, not what the wrapping code meant.
#pragma once

#include <string>
#include <vector>

#include "framework/model/base/ccUTF8.h"
#include "framework/model/nodes/CCLabelBMFont.h"

namespace testsupport {

/// Each line's characters without its spaces (which draw no glyph), top line first. Glyphs run left to
/// right; one left of the glyph before it starts a new line. Every other character of the text must
/// draw a glyph and spaces none (as in the shipped fonts), else the result reads "<glyphs do not
/// match the text>".
inline std::vector<std::string> drawnLines(fw::CCLabelBMFont& label) {
    std::vector<uint32_t> drawn;
    for (uint32_t c : fw::ccUTF8ToCodePoints(label.getString()))
        if (c != ' ' && c != '\n') drawn.push_back(c);
    const auto& glyphs = label.getGlyphs();
    if (glyphs.size() != drawn.size()) return {"<glyphs do not match the text>"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (i == 0 || glyphs[i].rect.origin.x < glyphs[i - 1].rect.origin.x) lines.emplace_back();
        lines.back() += drawn[i] < 128 ? char(drawn[i]) : '?';  // the tests read ASCII
    }
    return lines;
}

/// The number of glyphs on each line, top line first, for a font of any kind (spaces drawn or not).
inline std::vector<size_t> glyphsPerLine(fw::CCLabelBMFont& label) {
    const auto& glyphs = label.getGlyphs();
    std::vector<size_t> counts;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (i == 0 || glyphs[i].rect.origin.x < glyphs[i - 1].rect.origin.x) counts.push_back(0);
        ++counts.back();
    }
    return counts;
}

}  // namespace testsupport
