/*
 * Merges the units entered by address with the units heard into one list of rows, matched by
 * address text. Manual rows come first and keep their positions, because a heard unit replaces a
 * matching row in place, which also fills in the name and version a manual entry lacks.
 */
#include "shell/discovery/DiscoUnitList.h"

#include <algorithm>
#include <unordered_map>

std::vector<DeviceDefinition> DiscoUnitList::build(
    std::list<DeviceDefinition> const& manual,
    std::map<Tarnhollow::NetPath, Tarnhollow::DiscoveredDeviceInfo> const& heard) {
    std::vector<DeviceDefinition> rows(manual.begin(), manual.end());
    rows.reserve(manual.size() + heard.size());
    // Rows by address (the first row of each), so that every heard unit costs one look-up however
    // many units answer.
    std::unordered_map<std::string, size_t> byAddress;
    byAddress.reserve(rows.capacity());
    for (size_t i = 0; i < rows.size(); ++i) byAddress.emplace(rows[i].address, i);
    for (auto const& [key, info] : heard) {
        if (info.className != kUnitClassName) continue;
        DeviceDefinition row(DeviceDefinition::DM_DISCOVERY, info.instanceName, addressOf(key), kNoMacAddress,
                             info.softwareVersion);
        // The map copies the address before the row is moved away, and rows.size() is the index a
        // new row will get. With two different manual rows, a heard unit at the second one's
        // address finds index 1; an unlisted address gets index 2.
        auto [same, added] = byAddress.emplace(row.address, rows.size());
        if (added)
            rows.push_back(std::move(row));
        else
            rows[same->second] = std::move(row);
    }
    return rows;
}

std::string DiscoUnitList::addressOf(Tarnhollow::NetPath const& key) {
    const std::string text = key.getPath(Tarnhollow::NetPath::NP_CONSOLE, true);
    return text.size() > 2 ? text.substr(2) : std::string();
}

DeviceDefinition DiscoUnitList::manualEntry(std::string const& address) {
    return DeviceDefinition(DeviceDefinition::DM_MANUAL, "", address, kNoMacAddress, "");
}

bool DiscoUnitList::addManualEntry(std::list<DeviceDefinition>& manual, DeviceDefinition const& entry) {
    if (std::find(manual.begin(), manual.end(), entry) != manual.end()) return false;
    manual.push_back(entry);
    return true;
}
