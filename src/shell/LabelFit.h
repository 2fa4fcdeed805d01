// LabelFit: makes a bitmap-font label's text fit a width by cutting it back with "...".
//
// Characters are taken off the end one whole UTF-8 character at a time, so a cut never leaves a
// broken sequence. Used for names the user or the unit chose (preset and unit names). GUI thread
// only.
#pragma once

#include <string>

namespace fw {
class CCLabelBMFont;
}

class LabelFit {
public:
    /// Shows `text` in the label, or, when that is wider than `maxWidth`, the longest start of it
    /// followed by "..." that fits (just "..." when nothing does).
    static void fitWidth(fw::CCLabelBMFont& label, std::string const& text, float maxWidth);
    /// The length of the text without its last UTF-8 character.
    static size_t withoutLastCharacter(std::string const& text);
};
