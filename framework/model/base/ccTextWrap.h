// Line breaking shared by the labels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace fw {

typedef std::vector<uint32_t> ccTextLine;

/// Splits code points at '\n' into lines.
std::vector<ccTextLine> ccSplitLines(const std::vector<uint32_t>& text);

/// Greedy wrapping of one line to width (measured by `measure`): a line breaks at its last space
/// before the width is exceeded (the space is dropped); a word wider than the width stays whole
/// unless breakWithoutSpace allows breaking it between any two characters. No line starts with a
/// word of punctuation alone ("?" after "install it"): such a word stays with the one before it,
/// the break moving back a word (or past the marks, on a line of one word).
std::vector<ccTextLine> ccWrapLine(const ccTextLine& line, float width, bool breakWithoutSpace,
                                   const std::function<float(const ccTextLine&)>& measure);

}  // namespace fw
