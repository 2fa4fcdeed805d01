// TextBoxCaret: where the caret and the selection of a text box stand, and how keys and touches move
// them. Positions are byte offsets into the box's UTF-8 text and always lie between whole characters;
// x positions are in the box's label, from the caret stops the label laid its text out with (so a
// click or a key on a long text measures nothing anew). Held by value by each RZ4TextBox; GUI thread
// only as its box.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "framework/model/input/CCIMEDelegate.h"

class TextBoxCaret {
public:
    // --- Characters ---
    /// The end of the character that starts at `at` (< text's size).
    static size_t characterEnd(std::string const& text, size_t at);
    /// The start of the character that ends at `end` (> 0).
    static size_t characterStart(std::string const& text, size_t end);
    static size_t characterCount(std::string const& text);

    // --- Where it stands ---
    size_t caret = 0;   ///< byte position in the text
    size_t anchor = 0;  ///< where the selection began; the caret without one
    size_t selectionStart() const { return std::min(anchor, caret); }
    size_t selectionEnd() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
    /// The caret at `at`, no selection.
    void placeAt(size_t at) { caret = anchor = at; }
    /// Keeps both ends within a text of `size` bytes.
    void clamp(size_t size);

    // --- Moves ---
    /// One character left or right, or to the start or end; with extend the selection runs from
    /// the anchor to the new caret, else a selection ends (Left at its start, Right at its end).
    void move(std::string const& text, fw::CCIMECaretMove move, bool extend);

    // --- Measures ---
    /// Takes the shown label's caret stops (CCLabelProtocol::getCaretStops) for `text`: one for
    /// each character's start and one after the last.
    void measure(std::string const& text, std::vector<float> const& stops);
    /// The x at which the caret stands before byte `at` of the text last measured.
    float xAt(size_t at) const;
    /// The character boundary nearest to x.
    size_t boundaryNear(float x) const;
    /// Selects the run of word characters (or of blanks, or of other marks) under x; all of a
    /// secure text, whose words would tell where its blanks are.
    void selectWordAt(std::string const& text, float x, bool secure);

private:
    std::vector<size_t> m_bounds{0};  // the byte position of each character boundary
    std::vector<float> m_xs{0.f};     // the x of each boundary
};
