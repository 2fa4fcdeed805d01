// EquipmentChooser: the panel component "EquipmentChooser" of the wizard's choice pages: a list table
// of the choices the unit offers for one question, from which the user picks one row.
//
// Speaker and amplifier lists (kinds 0 and 1) read each choice text as an XML element whose
// attributes "Brand", "Series" and "Model" fill three columns under a header; the "Custom"/"Custom"
// choice shows first as "Not Listed???". Plain lists (kind 2) show each text whole in the first
// column, without header. allItems keeps every choice added; shownItems, the table's data source,
// holds all of them or those of one brand. The wizard screen fills, filters and selects through
// these members and calls update once per tick. Made by the panel loader; GUI thread only.
#pragma once

#include <set>
#include <string>

#include "controls/table/Columns.h"
#include "controls/table/RZ4Table.h"
#include "controls/table/TableDataSource.h"
#include "framework/model/nodes/CCNode.h"
#include "wizard/EquipmentCell.h"
#include "wizard/EquipmentDefinitionBase.h"

class EquipmentChooser : public fw::CCNode {
public:
    enum Kind : int {
        SPEAKERS = 0,
        AMPLIFIERS = 1,
        PLAIN = 2,
    };
    /// The brand the chooser shows in place of the "Custom"/"Custom" choice's.
    static constexpr char const* NOT_LISTED = "Not Listed???";
    /// The filter that shows every choice.
    static constexpr char const* SHOW_ALL = "Show All";

    // --- Creation ---
    /// A chooser for a frame of size, centred on its origin: three equal columns of its width (whole
    /// points, integer thirds) and 35-point rows under the frame's top; autoreleased, or null.
    static EquipmentChooser* create(fw::CCSize size);
    using fw::CCNode::init;
    bool init(fw::CCSize size);

    // --- Choices ---
    /// Adds one choice text as a row of both lists (kind 0 or 1: read as XML, the header made with
    /// the first; kind 2: shown whole). Any other kind adds nothing.
    void addItem(char const* text);
    /// Empties the shown rows only; allItems stays, so that applyFilter can rebuild from it.
    void clearItems();
    /// Empties both lists, for a refill with the unit's new list of choices.
    void resetItems();
    /// The distinct brands of allItems without "Not Listed???", in byte order.
    std::set<std::string> getBrands() const;
    /// Shows the choices of allItems, in order, whose brand is `brand` regardless of letter case (the
    /// brand filter merges brands that differ only in case), every one for "Show All", and the "Not
    /// Listed???" choice always. Nothing is selected afterwards.
    void applyFilter(char const* brand);

    // --- Frame ---
    /// The table's per-frame refresh.
    void update(float dt) override;

    RZ4Table<EquipmentCell, EquipmentDefinitionBase>* table = nullptr;  ///< a child
    Columns columns;
    TableDataSource allItems;
    TableDataSource shownItems;  ///< the table's rows
    bool headerCreated = false;
    int kind = SPEAKERS;  ///< a Kind, set by the wizard screen before the first addItem
};
