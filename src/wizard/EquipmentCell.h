// EquipmentCell: a row of the equipment chooser: brand, series and model labels (tags 0, 1, 2) over
// the common cell frame. Made, reused and released by the chooser's table view; GUI thread only.
#pragma once

#include "CellBase.h"

class EquipmentCell : public CellBase {
public:
    /// A new, empty cell; autoreleased.
    static EquipmentCell* create();
    /// Adds the three labels of row (an EquipmentDefinitionBase, else std::bad_cast), then the frame.
    static void populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                         fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                         float textInset);
    /// Gives the existing labels the row's texts and textColour, then recolours the frame.
    static void repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                           fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                           float textInset);
};
