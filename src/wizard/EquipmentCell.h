// EquipmentCell: a row of the equipment chooser: brand, series and model labels (tags 0, 1, 2).
#pragma once

#include <string>
#include <vector>

#include "controls/table/Columns.h"
#include "wizard/ColumnLabelCell.h"

class EquipmentCell : public ColumnLabelCell<EquipmentCell> {
public:
    /// Brand, series and model of row, an EquipmentDefinitionBase.
    static std::vector<std::string> texts(DefinitionBase const& row);
    /// A plain list's choice fills its row: one column, nothing to divide; other rows the table's.
    static Columns dividedColumns(DefinitionBase const& row, Columns const& columns);
};
