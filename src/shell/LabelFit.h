// LabelFit: makes a bitmap-font label's text fit a width, or a wrapped label's lines fit a height,
// by cutting it back with "...", or, for a name in a list, by cutting out its middle ("start...end");
// evens out a wrapped label's lines.
//
// A cut falls between whole UTF-8 characters, so it never leaves a broken sequence. Used for names
// and reasons the user or the unit chose (preset, slot and unit names, a unit's load status), which
// may be any length: the text is first cut to a bounded start and the cut is then found by halving,
// so a text of any length costs a few dozen layouts of at most that many bytes. GUI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace fw {
class CCLabelBMFont;
}

class LabelFit {
public:
    /// Bytes of a text that are ever laid out: far more than any label's width can show.
    static constexpr size_t kLongestShown = 1024;

    /// Whether the label, as it now shows its text, has room.
    using Fits = std::function<bool(fw::CCLabelBMFont const& label)>;

    /// Shows `text` in the label, or, when that is wider than `maxWidth` (or longer than `maxBytes`),
    /// the longest start of it of at most `maxBytes` bytes followed by "..." that fits (just "..."
    /// when nothing does).
    static void fitWidth(fw::CCLabelBMFont& label, std::string const& text, float maxWidth,
                         size_t maxBytes = kLongestShown);
    /// The same for a label that breaks its lines at its own width: its height, as scaled, within
    /// `maxHeight`.
    static void fitHeight(fw::CCLabelBMFont& label, std::string const& text, float maxHeight,
                          size_t maxBytes = kLongestShown);
    /// Gives a label that breaks its lines at its own width the least width, up to `maxWidth`, that
    /// keeps the number of lines it has at `maxWidth`: its lines come out about even, so a last line
    /// does not take the end of a phrase off on its own ("... from 1" over "to 65535").
    static void balanceLines(fw::CCLabelBMFont& label, float maxWidth);
    /// The same against any measure of room: `fits` is asked after each layout.
    static void fit(fw::CCLabelBMFont& label, std::string const& text, size_t maxBytes, Fits const& fits);

    // --- Keeping both ends ---
    /// Characters (UTF-8 code points) a name cut in the middle ever lays out: at 4 bytes each no
    /// more than kLongestShown bytes, and far more than a list's column shows.
    static constexpr size_t kLongestKept = kLongestShown / 4;
    /// The first and the last characters of the text, `characters` of them in all, two thirds from
    /// its start and a third from its end, with "..." between them; the whole text when it has no
    /// more. Names of a series differ at the end ("... Saturday 1", "... Saturday 2"), so the end
    /// stays in sight. A cut never falls inside a character; only the kept ends are copied.
    static std::string keepingEnds(std::string const& text, size_t characters);
    /// Shows `text` in the label (a label of automatic width), or, when it has more than
    /// `maxCharacters` characters or is wider than `maxWidth`, the longest keepingEnds of it within
    /// both (just "..." when nothing fits). Found by halving: a few dozen layouts at most.
    static void fitWidthKeepingEnds(fw::CCLabelBMFont& label, std::string const& text, float maxWidth,
                                    size_t maxCharacters = kLongestKept);
    /// The same for a label that breaks its lines at its own width: its height, as scaled, within
    /// `maxHeight`, and at most `maxCharacters` characters (themselves at most kLongestShown). For
    /// a text said whole wherever its lines find room, and cut only when even they cannot hold it.
    static void fitHeightKeepingEnds(fw::CCLabelBMFont& label, std::string const& text, float maxHeight,
                                     size_t maxCharacters = kLongestShown);
    /// The same against any measure of room: `fits` is asked after each layout.
    static void fitKeepingEnds(fw::CCLabelBMFont& label, std::string const& text, size_t maxCharacters,
                               Fits const& fits);
    /// The number of UTF-8 characters of the text (its bytes less the continuation bytes).
    static size_t characterCount(std::string const& text);

    /// The longest start of the text of at most `maxBytes` bytes that ends on a whole character.
    static std::string wholeCharactersWithin(std::string const& text, size_t maxBytes);
    /// The length of the text without its last UTF-8 character.
    static size_t withoutLastCharacter(std::string const& text);
};
