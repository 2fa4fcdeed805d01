/*
 * Merges manual entries and heard units into one row list, where a heard unit takes the place of
 * the listed row with its address.
 */
#include "DiscoUnitList.h"

#include <algorithm>

std::vector<DeviceDefinition> DiscoUnitList::build(
    std::list<DeviceDefinition> const& manual,
    std::map<Tarnhollow::NetPath, Tarnhollow::DiscoveredDeviceInfo> const& heard) {
    std::vector<DeviceDefinition> rows(manual.begin(), manual.end());
    for (auto const& [key, info] : heard) {
        if (info.className != kUnitClassName) continue;
        const DeviceDefinition row(DeviceDefinition::DM_DISCOVERY, info.instanceName, addressOf(key),
                                   kNoMacAddress, info.softwareVersion);
        auto same = std::find_if(rows.begin(), rows.end(), [&](DeviceDefinition const& listed) {
            return listed.address == row.address;
        });
        // The replaced row keeps its position: manual A, B with heard B, C gives A, heard B, C.
        if (same != rows.end())
            *same = row;
        else
            rows.push_back(row);
    }
    return rows;
}

std::string DiscoUnitList::addressOf(Tarnhollow::NetPath const& key) {
    const std::string text = key.getPath(Tarnhollow::NetPath::NP_CONSOLE, true);
    // Drops the first two characters of the console path; the size test yields an empty address
    // for shorter text, where substr(2) could throw.
    return text.size() > 2 ? text.substr(2) : std::string();
}

DeviceDefinition DiscoUnitList::manualEntry(std::string const& address) {
    return DeviceDefinition(DeviceDefinition::DM_MANUAL, "", address, kNoMacAddress, "");
}

bool DiscoUnitList::addManualEntry(std::list<DeviceDefinition>& manual, DeviceDefinition const& entry) {
    // An entry equal to a listed one leaves the list untouched.
    if (std::find(manual.begin(), manual.end(), entry) != manual.end()) return false;
    manual.push_back(entry);
    return true;
}
