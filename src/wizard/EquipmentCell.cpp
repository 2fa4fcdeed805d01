#include "EquipmentCell.h"

#include <string>
#include <vector>

#include "EquipmentDefinitionBase.h"
#include "WizardTableParts.h"
#include "ccCreate.h"

namespace {

std::vector<std::string> textsOf(DefinitionBase const& row) {
    auto const& choice = dynamic_cast<EquipmentDefinitionBase const&>(row);
    return {choice.brand, choice.series, choice.model};
}

}  // namespace

EquipmentCell* EquipmentCell::create() {
    return fw::ccCreate<EquipmentCell>();
}

void EquipmentCell::populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                             fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                             float textInset) {
    WizardTableParts::addColumnLabels(cell, textsOf(row), columns, textInset, textColour);
    CellBase::populate(cell, row, size, rowColour, textColour, highlightColour, columns, 0.f);
}

void EquipmentCell::repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                               fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                               Columns const& columns, float textInset) {
    WizardTableParts::refreshColumnLabels(cell, textsOf(row), textColour);
    CellBase::repopulate(cell, row, size, rowColour, textColour, highlightColour, columns, textInset);
}
