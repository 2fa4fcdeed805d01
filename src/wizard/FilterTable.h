// FilterTable: the panel component "FilterTable": a one-column list table of brand names, captioned
// "Filter by:" above its "Brand" header, whose rows a wizard page fills ("Show All" first) and whose
// selection it reads. The table only lists and selects; what a selection does is the page's business.
// Made by the panel loader; GUI thread only.
#pragma once

#include <set>
#include <string>

#include "controls/table/Columns.h"
#include "controls/table/RZ4Table.h"
#include "controls/table/TableDataSource.h"
#include "framework/model/nodes/CCNode.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/FilterCell.h"
#include "wizard/FilterDefinitionBase.h"

class FilterTable : public fw::CCNode {
public:
    // --- Creation ---
    /// A table as wide as the frame (whole points), 35-point rows under the frame's top;
    /// autoreleased, or null.
    static FilterTable* create(fw::CCSize size);
    using fw::CCNode::init;
    bool init(fw::CCSize size);

    // --- Rows ---
    /// Appends one brand row (duplicates too); the first row also makes the header and caption.
    void addItem(char const* name);
    /// Removes every row; header and caption stay.
    void clearItems();
    /// The rows of a list of brands: "Show All", then NRV and Tavel when present (in any letter
    /// case), then the rest without regard to case.
    void fillBrands(std::set<std::string, CaseInsensitiveStringComparator> brands);
    /// The brand of the selected row, "Show All" (selected first) when none is.
    std::string selectedBrand();
    /// The table's per-frame refresh.
    void update(float dt) override;

    RZ4Table<FilterCell, FilterDefinitionBase>* table = nullptr;  ///< a child
    Columns columns;
    TableDataSource source;  ///< the brand rows
    bool headerCreated = false;
};
