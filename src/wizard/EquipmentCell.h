// EquipmentCell: a row of the equipment chooser: brand, series and model labels (tags 0, 1, 2).
#pragma once

#include <string>
#include <vector>

#include "wizard/ColumnLabelCell.h"

class EquipmentCell : public ColumnLabelCell<EquipmentCell> {
public:
    /// Brand, series and model of row, an EquipmentDefinitionBase.
    static std::vector<std::string> texts(DefinitionBase const& row);
};
