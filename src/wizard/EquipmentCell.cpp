#include "wizard/EquipmentCell.h"

#include "wizard/EquipmentDefinitionBase.h"

std::vector<std::string> EquipmentCell::texts(DefinitionBase const& row) {
    auto const& choice = dynamic_cast<EquipmentDefinitionBase const&>(row);
    return {choice.brand, choice.series, choice.model};
}

Columns EquipmentCell::dividedColumns(DefinitionBase const& row, Columns const& columns) {
    if (!dynamic_cast<EquipmentDefinitionBase const&>(row).wholeText) return columns;
    return Columns({columns.getTotalWidth()});
}
