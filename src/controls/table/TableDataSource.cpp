/*
 * Answers the framework's row count and moves the selection and highlight, each kept twice: as a
 * flag on the rows and as an index on the list. Both setters go through markOnly, which marks
 * dirty just the rows whose flag flips. The typed templates in the header rely on the deletion and
 * index-error helpers here.
 */
#include "controls/table/TableDataSource.h"

#include "core/OV4Exception.h"

TableDataSource::~TableDataSource() {
    deleteRows(rows);
}

// --- The framework's questions ---

fw::CCSize TableDataSource::tableCellSizeForIndex(fw::extension::CCTableView* table, unsigned int idx) {
    CC_UNUSED_PARAM(table);
    CC_UNUSED_PARAM(idx);
    throw OV4::OV4Exception(
        "TableDataSource::tableCellSizeForIndex() called, not expected for true MVC specialisation");
}

fw::extension::CCTableViewCell* TableDataSource::tableCellAtIndex(fw::extension::CCTableView* table,
                                                                  unsigned int idx) {
    CC_UNUSED_PARAM(table);
    CC_UNUSED_PARAM(idx);
    throw OV4::OV4Exception(
        "TableDataSource::tableCellAtIndex() called, not expected for true MVC specialisation");
}

unsigned int TableDataSource::numberOfCellsInTableView(fw::extension::CCTableView* table) {
    CC_UNUSED_PARAM(table);
    return static_cast<unsigned int>(rows.size());
}

// --- Selection and highlight ---

bool TableDataSource::selectDataElementByIndex(unsigned int i) {
    return markOnly(&DefinitionBase::selected, selectedIndex, i);
}

bool TableDataSource::highlightDataElementByIndex(unsigned int i) {
    return markOnly(&DefinitionBase::highlighted, highlightedIndex, i);
}

// Visits every row, so stray flags are cleared too. With row 1 of 4 selected and i = 3, rows 1 and
// 3 flip and turn dirty; repeating the call returns false.
bool TableDataSource::markOnly(bool DefinitionBase::*flag, unsigned int& index, unsigned int i) {
    if (i == NO_INDEX || i >= rows.size()) return false;
    bool changed = false;
    for (unsigned int j = 0; j < rows.size(); ++j) {
        DefinitionBase& row = *rows[j];
        if (row.*flag != (j == i)) {
            row.*flag = (j == i);
            row.dirty = true;
            changed = true;
        }
    }
    index = i;
    return changed;
}

void TableDataSource::deselect() {
    // Goes by the flags, not selectedIndex, so a row flagged without the index is also cleared.
    for (DefinitionBase* row : rows) {
        if (row->selected) {
            row->selected = false;
            row->dirty = true;
        }
    }
    selectedIndex = NO_INDEX;
}

unsigned int TableDataSource::getSelectedIndex() const {
    if (selectedIndex == NO_INDEX) throw OV4::OV4Exception("Invalid call to RZ4Table (no selection active)");
    // Owners can shorten the public list after a selection, so the index is checked again at each
    // read.
    if (selectedIndex >= rows.size()) throw OV4::OV4Exception("RZ4Table has invalid index");
    return selectedIndex;
}

// --- Helpers ---

void TableDataSource::throwInvalidIndex() {
    throw OV4::OV4Exception("Invalid index supplied to RZ4Table");
}

void TableDataSource::deleteRows(std::vector<DefinitionBase*>& list) {
    for (DefinitionBase* row : list) delete row;
    // The pointers dangle after the loop; emptying the list lets updateDataSource swap the new
    // rows in.
    list.clear();
}
