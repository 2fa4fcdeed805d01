// CellBase: the common frame of every list-table cell, and the base of the cell types.
//
// A cell type derives from it and offers three statics the table calls: create() (a new, empty,
// autoreleased cell), populate() (fill a new cell from a row: its labels, then CellBase::populate)
// and repopulate() (refresh a reused cell: its labels, then CellBase::repopulate). The frame is
// found again by tag: the background layer, the inner rectangle and one line per column boundary.
// Cells are made, reused and released by the table view. GUI thread only.
#pragma once

#include "controls/table/Columns.h"
#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccTypes.h"
#include "framework/model/extension/CCTableViewCell.h"

class DefinitionBase;  // the row a cell shows

class CellBase : public fw::extension::CCTableViewCell {
public:
    /// Tags of the frame's children.
    static constexpr int TAG_BACKGROUND = 10001;
    static constexpr int TAG_RECT = 10002;
    /// Plus the column index, for the line at that column's left edge (columns 1 and up).
    static constexpr int TAG_COLUMN_LINE = 10100;

    /// Adds the frame to cell: an opaque layer of size in cellColour (z -3), an inset rectangle
    /// from (2, 1) to (width - 1, height - 1) in cellColour (z -2) and, with two or more columns,
    /// a line at each column boundary (z -1). Row, text colour, highlight colour and margin are the
    /// cell types' business.
    static void populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                         fw::ccColor3B cellColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                         Columns const& columns, float margin);
    /// Recolours the frame of a cell built by populate. A cell without the background layer or the
    /// rectangle fails with std::bad_cast.
    static void repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                           fw::ccColor3B cellColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                           Columns const& columns, float margin);
};
