// ColumnLabelCell<Cell>: the cell contract of the wizard's tables, for cells that show one label per
// column over the common cell frame. Cell derives from it and gives
// `static std::vector<std::string> texts(DefinitionBase const& row)`: the column texts of a row of its
// table's type (std::bad_cast for another type); it may also give its own dividedColumns. Made,
// reused and released by the table view; GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/table/CellBase.h"
#include "controls/table/Columns.h"
#include "framework/model/base/ccCreate.h"
#include "wizard/WizardTableParts.h"

template <typename Cell>
class ColumnLabelCell : public CellBase {
public:
    /// A new, empty cell; autoreleased.
    static Cell* create() { return fw::ccCreate<Cell>(); }

    /// The columns whose dividers a row's frame draws: all of the table's.
    static Columns dividedColumns(DefinitionBase const& row, Columns const& columns) {
        (void)row;
        return columns;
    }

    /// Adds a label per text of row (tags 0, 1, ...), left-aligned in its column (as
    /// Cell::dividedColumns divides the row) less textInset on each side and the scroll bar in the
    /// last, one line cut in the middle to fit, 17 points up, in textColour; then the frame,
    /// divided the same.
    static void populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                         fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                         Columns const& columns, float textInset) {
        // Every column gets its label, since the cell may be reused for a row of another kind; a
        // row that is one text (a plain list's choice) gives it the whole row's room.
        const Columns divided = Cell::dividedColumns(row, columns);
        WizardTableParts::addColumnLabels(cell, Cell::texts(row), columns, divided, textInset, textColour);
        CellBase::populate(cell, row, size, rowColour, textColour, highlightColour, divided, 0.f);
    }

    /// Gives the labels that exist the row's texts, fitted again, and textColour, then recolours the
    /// frame.
    static void repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                           fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                           Columns const& columns, float textInset) {
        WizardTableParts::refreshColumnLabels(cell, Cell::texts(row), Cell::dividedColumns(row, columns),
                                              textInset, textColour);
        CellBase::repopulate(cell, row, size, rowColour, textColour, highlightColour, columns, textInset);
    }
};
