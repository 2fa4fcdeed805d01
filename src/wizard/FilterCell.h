// FilterCell: a row of the brand filter table: the brand label (tag 0) over the common cell frame.
// Made, reused and released by the filter table's view; GUI thread only.
#pragma once

#include "CellBase.h"

class FilterCell : public CellBase {
public:
    /// A new, empty cell; autoreleased.
    static FilterCell* create();
    /// Adds the label of row (a FilterDefinitionBase, else std::bad_cast), then the frame.
    static void populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                         fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                         float textInset);
    /// Gives the label, when present, the row's name and textColour, then recolours the frame.
    static void repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                           fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                           float textInset);
};
