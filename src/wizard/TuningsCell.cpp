#include "wizard/TuningsCell.h"

#include "datafiles/FTPFileManager.h"
#include "wizard/TuningsDefinitionBase.h"
#include "wizard/TuningsTable.h"

namespace {

char const* tuningsGroupStateText(int state) {
    switch (state) {
        case FTPFileManager::ItemGroup::HAS_UPDATE:
            return "Has Update";
        case FTPFileManager::ItemGroup::LOADED:
            return "Loaded";
        case FTPFileManager::ItemGroup::NOT_LOADED:
            return "Not Loaded";
        default:
            return "?";
    }
}

}  // namespace

std::vector<std::string> TuningsCell::texts(DefinitionBase const& row) {
    std::string const& name = dynamic_cast<TuningsDefinitionBase const&>(row).name;
    if (name.empty()) return {"Type", "Brand / Series", "State", "Action"};
    auto const& groups = FTPFileManager::getInstance()->itemGroups;
    // Looked up with find: the map's indexing operator would add an empty group for a name a
    // listing has since dropped, and the manager would then act on it.
    auto found = groups.find(name);
    if (found == groups.end() || !found->second) return {"?", "?", "?", "?"};
    FTPFileManager::ItemGroup const& group = *found->second;
    bool amplifier = true;
    for (FTPFileManager::ItemInfo const* item : group.items)
        if (item && item->type != FTPFileManager::AMPLIFIER_DATA) amplifier = false;
    return {amplifier ? "AMP" : "SPK", group.brand + " " + group.series, tuningsGroupStateText(group.state),
            TuningsTable::_resolutionDesc(group.state, group.resolution)};
}
