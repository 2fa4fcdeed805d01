// TableDataSource: the rows of a list table, their selection and their highlight.
//
// The model half of the table: it owns every row (a DefinitionBase record) and deletes them when
// it is destroyed or when a new list replaces them. Owners change rows only here; the table's
// per-frame update applies the change flags (dirty for the whole list, each row's own dirty flag).
// To the framework's table view it gives nothing but the row count: cells and sizes come from the
// view. The screen or widget that creates the table owns its data source. GUI thread only.
//
// Row types used with the typed operations provide operator== (whole-list comparison) and a free
// function rowKey(T const&) returning the text that identifies a row (a unit's address, a preset's
// name), found by argument-dependent lookup.
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "controls/table/DefinitionBase.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/model/extension/CCTableViewDataSource.h"

class TableDataSource : public fw::extension::CCTableViewDataSource {
public:
    /// The index of no row.
    static constexpr unsigned int NO_INDEX = 0xFFFFFFFFu;

    /// No rows, a reload pending, nothing selected or highlighted.
    TableDataSource() = default;
    /// Deletes every row.
    ~TableDataSource() override;
    TableDataSource(TableDataSource const&) = delete;
    TableDataSource& operator=(TableDataSource const&) = delete;

    // --- The framework's questions ---
    /// Always throws OV4::OV4Exception: the view measures its own rows.
    fw::CCSize tableCellSizeForIndex(fw::extension::CCTableView* table, unsigned int idx) override;
    /// Always throws OV4::OV4Exception: the view builds its own cells.
    fw::extension::CCTableViewCell* tableCellAtIndex(fw::extension::CCTableView* table,
                                                     unsigned int idx) override;
    /// The number of rows.
    unsigned int numberOfCellsInTableView(fw::extension::CCTableView* table) override;

    // --- Rows ---
    /// The row at i as a T (std::bad_cast for a row of another type). Throws OV4::OV4Exception
    /// "Invalid index supplied to RZ4Table" for an index at or past the end.
    template <typename T>
    T& getAtIndex(unsigned int i) const;
    /// Replaces the rows when newRows differ from them (count, or T's equality at some index) and
    /// returns whether they did. The data source owns every record of newRows afterwards in either
    /// case (deleting them when nothing changed) and empties newRows. A changed list keeps the
    /// selection on the first new row with the selected row's key, or drops it, and is reloaded by
    /// the next update; the highlighted index is left as it was.
    template <typename T>
    bool updateDataSource(std::vector<DefinitionBase*>& newRows);
    /// When the stored row at i has another key than row, it takes row's texts (its flags stay) and
    /// becomes dirty; returns whether it did. Throws as getAtIndex for a bad index (NO_INDEX too).
    template <typename T>
    bool updateDataSourceElement(unsigned long i, T const& row);

    // --- Selection and highlight ---
    /// Makes row i the only selected row, marking every row whose flag changes dirty; returns
    /// whether any did. NO_INDEX or an index past the end changes nothing and returns false.
    bool selectDataElementByIndex(unsigned int i);
    /// The same for the highlighted flag and index.
    bool highlightDataElementByIndex(unsigned int i);
    /// Unselects (and marks dirty) every selected row; no selected index.
    void deselect();
    /// Selects (or, with highlight, highlights) the first row whose key equals element's; false
    /// when none does.
    template <typename T>
    bool selectDataElement(T const& element, bool highlight);
    /// The selected index. Throws OV4::OV4Exception "Invalid call to RZ4Table (no selection
    /// active)" without a selection and "RZ4Table has invalid index" when it lies past the end.
    unsigned int getSelectedIndex() const;
    /// The selected row as a T; throws as getSelectedIndex and getAtIndex.
    template <typename T>
    T& getAtSelected() const {
        return getAtIndex<T>(getSelectedIndex());
    }

    // --- State ---
    // Owners append rows and set dirty; they empty the list with the indexes reset. A row an owner
    // takes out of the list is the owner's to delete.
    std::vector<DefinitionBase*> rows;  ///< owned
    bool dirty = true;                  ///< the list changed as a whole; the next update reloads
    unsigned int selectedIndex = NO_INDEX;
    unsigned int highlightedIndex = NO_INDEX;

private:
    /// Sets flag (selected or highlighted) on row i only; returns whether a row changed.
    bool markOnly(bool DefinitionBase::*flag, unsigned int& index, unsigned int i);
    [[noreturn]] static void throwInvalidIndex();
    static void deleteRows(std::vector<DefinitionBase*>& rows);
};

/// A unit record is known by its address.
inline std::string const& rowKey(DeviceDefinition const& row) {
    return row.address;
}

// --- Templates ---

template <typename T>
T& TableDataSource::getAtIndex(unsigned int i) const {
    if (i >= rows.size()) throwInvalidIndex();
    return dynamic_cast<T&>(*rows[i]);
}

template <typename T>
bool TableDataSource::updateDataSource(std::vector<DefinitionBase*>& newRows) {
    bool changed = false;
    bool keepSelection = false;
    unsigned int newSelection = NO_INDEX;
    try {
        changed = newRows.size() != rows.size();
        for (size_t i = 0; !changed && i < rows.size(); ++i)
            changed = !(dynamic_cast<T&>(*rows[i]) == dynamic_cast<T&>(*newRows[i]));
        if (changed && selectedIndex != NO_INDEX && selectedIndex < rows.size()) {
            std::string const& key = rowKey(dynamic_cast<T&>(*rows[selectedIndex]));
            for (size_t j = 0; j < newRows.size() && !keepSelection; ++j) {
                if (rowKey(dynamic_cast<T&>(*newRows[j])) == key) {
                    keepSelection = true;
                    newSelection = static_cast<unsigned int>(j);
                }
            }
        }
    } catch (std::bad_cast const&) {
        // The records were handed over; a row of the wrong type must not leak them.
        deleteRows(newRows);
        throw;
    }
    if (!changed) {
        deleteRows(newRows);
        return false;
    }
    deleteRows(rows);
    rows.swap(newRows);
    if (keepSelection)
        selectDataElementByIndex(newSelection);
    else
        selectedIndex = NO_INDEX;
    dirty = true;
    return true;
}

template <typename T>
bool TableDataSource::updateDataSourceElement(unsigned long i, T const& row) {
    if (i >= rows.size()) throwInvalidIndex();
    T& stored = getAtIndex<T>(static_cast<unsigned int>(i));
    if (rowKey(stored) == rowKey(row)) return false;
    const bool selected = stored.selected;
    const bool highlighted = stored.highlighted;
    stored = row;
    stored.selected = selected;
    stored.highlighted = highlighted;
    stored.dirty = true;
    return true;
}

template <typename T>
bool TableDataSource::selectDataElement(T const& element, bool highlight) {
    std::string const& key = rowKey(element);
    for (unsigned int i = 0; i < rows.size(); ++i) {
        if (rowKey(getAtIndex<T>(i)) == key)
            return highlight ? highlightDataElementByIndex(i) : selectDataElementByIndex(i);
    }
    return false;
}
