#include "FilterCell.h"

#include <string>
#include <vector>

#include "FilterDefinitionBase.h"
#include "WizardTableParts.h"
#include "ccCreate.h"

namespace {

std::vector<std::string> textsOf(DefinitionBase const& row) {
    return {dynamic_cast<FilterDefinitionBase const&>(row).name};
}

}  // namespace

FilterCell* FilterCell::create() {
    return fw::ccCreate<FilterCell>();
}

void FilterCell::populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                          fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                          float textInset) {
    WizardTableParts::addColumnLabels(cell, textsOf(row), columns, textInset, textColour);
    CellBase::populate(cell, row, size, rowColour, textColour, highlightColour, columns, 0.f);
}

void FilterCell::repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                            fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                            float textInset) {
    WizardTableParts::refreshColumnLabels(cell, textsOf(row), textColour);
    CellBase::repopulate(cell, row, size, rowColour, textColour, highlightColour, columns, textInset);
}
