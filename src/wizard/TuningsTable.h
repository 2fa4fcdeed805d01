// TuningsTable: the panel component "TuningsTable" of the wizard's manage-tunings page: one row per
// group of speaker-tuning or amplifier-data files that the data-file manager keeps in step, showing
// its type, brand and series, state and pending action, each read from the manager when the row is
// drawn. The page fills it after each listing, selects rows, changes a group's action and then calls
// makeDirty. Made by the panel loader; GUI thread only (where the manager also runs).
#pragma once

#include <string>

#include "controls/table/Columns.h"
#include "controls/table/RZ4Table.h"
#include "controls/table/TableDataSource.h"
#include "framework/model/nodes/CCNode.h"
#include "wizard/TuningsCell.h"
#include "wizard/TuningsDefinitionBase.h"

class TuningsTable : public fw::CCNode {
public:
    // --- Creation ---
    /// Columns of 0.15, 0.35, 0.25 and 0.25 of the frame's width (whole points), 35-point rows under
    /// the frame's top; autoreleased, or null.
    static TuningsTable* create(fw::CCSize size);
    using fw::CCNode::init;
    bool init(fw::CCSize size);

    // --- Rows ---
    /// Appends a row for the manager's group of that name; the first row also makes the header.
    void addItem(char const* name);
    /// Removes every row; the header stays.
    void clearItems();
    /// Marks every row changed, so the next update redraws each from the manager's groups without
    /// reloading the view (the selection stays).
    void makeDirty();
    /// The table's per-frame refresh.
    void update(float dt) override;

    /// The action applying the changes takes for a group of that state and resolution: "No Change",
    /// "Will Remove", "Will Update" or "Will Load"; "?" for a state or resolution out of range.
    static std::string _resolutionDesc(int state, int resolution);

    RZ4Table<TuningsCell, TuningsDefinitionBase>* table = nullptr;  ///< a child
    Columns columns;
    TableDataSource source;  ///< the rows, by group name
    bool headerCreated = false;
};
