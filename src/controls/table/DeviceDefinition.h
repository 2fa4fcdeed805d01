// DeviceDefinition: the record of one unit, as discovery found it or the user entered it.
//
// A row of the discovery screen's unit list, and (in ControlServices::_deviceDefinition) the unit
// the application is connected to, whose address is the node of every state-variable path.
// Assignment marks the target dirty so a table showing it refreshes the row. GUI thread only.
#pragma once

#include <string>

#include "controls/table/DefinitionBase.h"

class DeviceDefinition : public DefinitionBase {
public:
    /// How the unit became known.
    enum DISCOVERY_METHOD : int {
        DM_NONE = -1,
        DM_DISCOVERY = 0,  ///< answered the discovery datagram
        DM_MANUAL = 1,     ///< entered by address
    };

    /// No method, empty texts, flags clear.
    DeviceDefinition() = default;
    /// Flags clear.
    DeviceDefinition(DISCOVERY_METHOD method, std::string const& name, std::string const& address,
                     std::string const& macAddress, std::string const& version);
    DeviceDefinition(DeviceDefinition const& other) = default;

    /// Copies the method and the four texts and sets the dirty flag; selected and highlighted stay.
    DeviceDefinition& operator=(DeviceDefinition const& other);
    /// Method and the four texts; the flags play no part.
    bool operator==(DeviceDefinition const& other) const;
    bool operator!=(DeviceDefinition const& other) const { return !(*this == other); }

    /// Clears the flags, the method (to DM_NONE) and the four texts.
    void reset() override;

    DISCOVERY_METHOD discoveryMethod = DM_NONE;
    std::string name;        ///< the unit's instance name
    std::string address;     ///< dotted IPv4 text; the node of the unit's paths
    std::string macAddress;  ///< MAC address text
    std::string version;     ///< software version text
};
