// DiscoveredDeviceInfo: what discovery heard from one unit: its instance name, class name and
// software version, and how many more discovery rounds it stays known without answering.
//
// A plain value, copied between the discovery thread, the discovery's tables and the manager's
// table of discovered units (each guarded by its owner's lock).
#pragma once

#include "core/values/KivString.h"

namespace Tarnhollow {

class DiscoveredDeviceInfo {
public:
    /// Rounds a unit stays known after its last answer.
    static constexpr int kTimeToLive = 3;

    OV4::KivString instanceName;
    OV4::KivString className;
    OV4::KivString softwareVersion;
    int timeToLive = kTimeToLive;

    /// Whether the three texts are equal; the time to live plays no part.
    bool equals(DiscoveredDeviceInfo const& other) const;
};

}  // namespace Tarnhollow
