// TuningsCell: a row of the tunings table: type, brand and series, state and action labels (tags 0 to
// 3) over the common cell frame. The texts are read from the data-file manager's item group of the
// row's name each time the row is drawn. Made, reused and released by the table's view; GUI thread
// only.
#pragma once

#include <array>
#include <string>

#include "CellBase.h"

class TuningsDefinitionBase;

class TuningsCell : public CellBase {
public:
    /// A new, empty cell; autoreleased.
    static TuningsCell* create();
    /// Adds the four labels of row (a TuningsDefinitionBase, else std::bad_cast), then the frame.
    static void populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                         fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                         float textInset);
    /// Gives the existing labels the row's texts, read again, and textColour; then recolours the frame.
    static void repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                           fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                           float textInset);

    /// The four texts: the column titles for the header row (empty name); else "AMP" or "SPK", brand
    /// and series joined by one space, the state and the action of the row's group; "?" in every
    /// column when the manager has no group of that name (a listing may have replaced the groups).
    static std::array<std::string, 4> rowTexts(TuningsDefinitionBase const& row);
};
