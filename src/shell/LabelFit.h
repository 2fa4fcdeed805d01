// LabelFit: makes a bitmap-font label's text fit a width by cutting it back with "...".
//
// A cut falls between whole UTF-8 characters, so it never leaves a broken sequence. Used for names
// the user or the unit chose (preset, slot and unit names), which may be any length: the text is
// first cut to a bounded start and the cut is then found by halving, so a name of any length costs
// a few dozen layouts of at most kLongestShown bytes. GUI thread only.
#pragma once

#include <cstddef>
#include <string>

namespace fw {
class CCLabelBMFont;
}

class LabelFit {
public:
    /// Bytes of a text that are ever laid out: far more than any label's width can show.
    static constexpr size_t kLongestShown = 1024;

    /// Shows `text` in the label, or, when that is wider than `maxWidth` (or longer than
    /// kLongestShown bytes), the longest start of it followed by "..." that fits (just "..." when
    /// nothing does).
    static void fitWidth(fw::CCLabelBMFont& label, std::string const& text, float maxWidth);
    /// The length of the text without its last UTF-8 character.
    static size_t withoutLastCharacter(std::string const& text);
};
