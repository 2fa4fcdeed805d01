// TextBoxCaret: where the caret and the selection of a text box stand, and how keys and touches move
// them. Positions are byte offsets into the box's UTF-8 text and always lie between whole characters;
// x positions are in the box's label, as a measure the box hands in gives them. Held by value by each
// RZ4TextBox; GUI thread only as its box.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "framework/model/input/CCIMEDelegate.h"

class TextBoxCaret {
public:
    /// The x in the label at which the caret stands before byte `at` of the shown text.
    using Measure = std::function<float(size_t)>;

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
    /// The character boundary nearest to x.
    static size_t boundaryNear(std::string const& text, float x, Measure const& measure);
    /// Selects the run of word characters (or of blanks, or of other marks) under x; all of a
    /// secure text, whose words would tell where its blanks are.
    void selectWordAt(std::string const& text, float x, bool secure, Measure const& measure);
};
