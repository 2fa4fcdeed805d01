// DiscoUnitList: the rows of the discovery screen's unit grid, built from the units entered by
// address and the units the discovery heard.
//
// Pure: it reads copies of both tables and returns new rows, so the rules (which class of unit is
// listed, how a unit both entered and heard is shown) can be checked without a screen or a network.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "controls/table/DeviceDefinition.h"
#include "link/DiscoveredDeviceInfo.h"
#include "link/NetPath.h"

class DiscoUnitList {
public:
    /// The class name of the units this application controls; other units are not listed.
    static constexpr char const* kUnitClassName = "kovOrbitlineRZ4";
    /// No MAC address is ever learnt; every row carries this text.
    static constexpr char const* kNoMacAddress = "00:00:00:00:00:00";

    /// Copies of the manual entries in their order, then one row per heard unit of class
    /// kUnitClassName in the table's order (name and version as heard, address = the key's node).
    /// A heard unit whose address is already in the list overwrites that row, so a unit entered
    /// by address and also heard shows its heard name; otherwise it is appended.
    static std::vector<DeviceDefinition> build(
        std::list<DeviceDefinition> const& manual,
        std::map<Tarnhollow::NetPath, Tarnhollow::DiscoveredDeviceInfo> const& heard);

    /// The address text of a heard unit's key: its path text with the node, without the two
    /// leading backslashes.
    static std::string addressOf(Tarnhollow::NetPath const& key);

    /// A row for a unit entered by address: method manual, empty name and version.
    static DeviceDefinition manualEntry(std::string const& address);
    /// Appends `entry` unless an equal one is listed; returns whether it did.
    static bool addManualEntry(std::list<DeviceDefinition>& manual, DeviceDefinition const& entry);
};
