#include "EquipmentCell.h"

#include "EquipmentDefinitionBase.h"

std::vector<std::string> EquipmentCell::texts(DefinitionBase const& row) {
    auto const& choice = dynamic_cast<EquipmentDefinitionBase const&>(row);
    return {choice.brand, choice.series, choice.model};
}
