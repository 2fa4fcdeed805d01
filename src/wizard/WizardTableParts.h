// WizardTableParts: what the wizard's three list tables (equipment chooser, brand filter, tunings)
// share: their layout in the component's frame, their colours, how they empty their rows and how
// their cells lay out one label per column.
//
// Free functions over the list-table family; GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/table/Columns.h"
#include "controls/table/RZ4Table.h"
#include "controls/table/TableDataSource.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/CCGeometry.h"

namespace fw {
class CCNode;
}

namespace WizardTableParts {

constexpr float ROW_HEIGHT = 35.f;
/// Horizontal inset of every cell text from its column's left edge.
constexpr float TEXT_INSET = 20.f;
/// Height of the cell texts' middle above the row's bottom edge (also in a higher header row).
constexpr float TEXT_Y = 17.f;

/// The rows that fit under a header of one row: frame height (truncated) / 35 - 1, and at least one,
/// since a frame under 70 points high would otherwise get a view of no rows (or of negative height).
int visibleRows(fw::CCSize frame);

/// The rows' top edge: the middle of the frame's top edge, the component's origin being its centre.
fw::CCPoint topCentre(fw::CCSize frame);

/// Empties the list (deleting its rows), with nothing selected or highlighted and a reload pending.
void emptyRows(TableDataSource& source);

/// The width the text of column `column` of a row divided into `divided` has: that column less the
/// insets and, in the last column, less the scroll bar that lies over the rows' right end. A column
/// past the divided ones has none.
float textRoom(Columns const& divided, unsigned long column, float textInset);
/// One label per text and column on one line, left-aligned in its column of `columns`, in the table
/// font and textColour, tagged with its column index; a text wider than its room (textRoom of the
/// row's `divided` columns) loses its middle to "..." (LabelFit::fitWidthKeepingEnds), so two long
/// names that differ only at the end still look different. A text whose font cannot be loaded gets
/// no label.
void addColumnLabels(fw::CCNode& cell, std::vector<std::string> const& texts, Columns const& columns,
                     Columns const& divided, float textInset, fw::ccColor3B textColour);
/// Gives the labels tagged 0, 1, ... (those that exist) their texts, fitted as above, and textColour.
void refreshColumnLabels(fw::CCNode& cell, std::vector<std::string> const& texts, Columns const& divided,
                         float textInset, fw::ccColor3B textColour);

/// The table of a wizard widget, made and added to owner: rows of 35 points under the frame's top,
/// texts inset by 20, the selected row red with black text.
template <typename Cell, typename Definition>
RZ4Table<Cell, Definition>* makeTable(fw::CCNode& owner, TableDataSource& source, fw::CCSize frame,
                                      Columns const& columns) {
    auto* table = RZ4Table<Cell, Definition>::create(topCentre(frame), source, ROW_HEIGHT, visibleRows(frame),
                                                     columns, TEXT_INSET);
    owner.addChild(table);
    table->getView()->setSelectedColor(nsGuiSpecification::ccTABLE_HILITE);
    table->getView()->setSelectedTextColor(fw::ccc3(0, 0, 0));
    return table;
}

}  // namespace WizardTableParts
