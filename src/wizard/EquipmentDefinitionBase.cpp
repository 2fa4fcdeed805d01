#include "wizard/EquipmentDefinitionBase.h"

#include <utility>

EquipmentDefinitionBase::EquipmentDefinitionBase(std::string brand, std::string series, std::string model,
                                                 std::string itemText)
    : brand(std::move(brand)),
      series(std::move(series)),
      model(std::move(model)),
      itemText(std::move(itemText)) {}

void EquipmentDefinitionBase::reset() {
    DefinitionBase::reset();
    brand.clear();
    series.clear();
    model.clear();
    itemText.clear();
    wholeText = false;
}

bool EquipmentDefinitionBase::operator==(EquipmentDefinitionBase const& other) const {
    return brand == other.brand && series == other.series && model == other.model &&
           itemText == other.itemText;
}
