/*
 * Builds, copies, compares and clears unit records. Assignment raises the dirty flag, while reset
 * leaves it down.
 */
#include "controls/table/DeviceDefinition.h"

DeviceDefinition::DeviceDefinition(DISCOVERY_METHOD method, std::string const& name,
                                   std::string const& address, std::string const& macAddress,
                                   std::string const& version)
    : discoveryMethod(method), name(name), address(address), macAddress(macAddress), version(version) {}

DeviceDefinition& DeviceDefinition::operator=(DeviceDefinition const& other) {
    // Set even when the incoming values are equal, and not taken from other, so the table's next
    // update refreshes this row.
    dirty = true;
    discoveryMethod = other.discoveryMethod;
    name = other.name;
    address = other.address;
    macAddress = other.macAddress;
    version = other.version;
    return *this;
}

bool DeviceDefinition::operator==(DeviceDefinition const& other) const {
    return discoveryMethod == other.discoveryMethod && name == other.name && address == other.address &&
           macAddress == other.macAddress && version == other.version;
}

void DeviceDefinition::reset() {
    // Clearing the fields below does not raise dirty again, so a reset row by itself triggers no
    // cell refresh.
    DefinitionBase::reset();
    discoveryMethod = DM_NONE;
    name.clear();
    address.clear();
    macAddress.clear();
    version.clear();
}
