#include "TuningsCell.h"

#include <vector>

#include "FTPFileManager.h"
#include "TuningsDefinitionBase.h"
#include "TuningsTable.h"
#include "WizardTableParts.h"
#include "ccCreate.h"

namespace {

std::vector<std::string> textsOf(DefinitionBase const& row) {
    const std::array<std::string, 4> texts = TuningsCell::rowTexts(dynamic_cast<TuningsDefinitionBase const&>(row));
    return std::vector<std::string>(texts.begin(), texts.end());
}

char const* stateText(int state) {
    switch (state) {
        case FTPFileManager::ItemGroup::HAS_UPDATE: return "Has Update";
        case FTPFileManager::ItemGroup::LOADED: return "Loaded";
        case FTPFileManager::ItemGroup::NOT_LOADED: return "Not Loaded";
        default: return "?";
    }
}

}  // namespace

TuningsCell* TuningsCell::create() {
    return fw::ccCreate<TuningsCell>();
}

std::array<std::string, 4> TuningsCell::rowTexts(TuningsDefinitionBase const& row) {
    if (row.name.empty()) return {"Type", "Brand / Series", "State", "Action"};
    auto const& groups = FTPFileManager::getInstance()->itemGroups;
    // Looked up with find: the map's indexing operator would add an empty group for a name a
    // listing has since dropped, and the manager would then act on it.
    auto found = groups.find(row.name);
    if (found == groups.end() || !found->second) return {"?", "?", "?", "?"};
    FTPFileManager::ItemGroup const& group = *found->second;
    bool amplifier = true;
    for (FTPFileManager::ItemInfo const* item : group.items)
        if (item && item->type != FTPFileManager::AMPLIFIER_DATA) amplifier = false;
    return {amplifier ? "AMP" : "SPK", group.brand + " " + group.series, stateText(group.state),
            TuningsTable::_resolutionDesc(group.state, group.resolution)};
}

void TuningsCell::populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                           fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                           float textInset) {
    WizardTableParts::addColumnLabels(cell, textsOf(row), columns, textInset, textColour);
    CellBase::populate(cell, row, size, rowColour, textColour, highlightColour, columns, 0.f);
}

void TuningsCell::repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size, fw::ccColor3B rowColour,
                             fw::ccColor3B textColour, fw::ccColor3B highlightColour, Columns const& columns,
                             float textInset) {
    WizardTableParts::refreshColumnLabels(cell, textsOf(row), textColour);
    CellBase::repopulate(cell, row, size, rowColour, textColour, highlightColour, columns, textInset);
}
