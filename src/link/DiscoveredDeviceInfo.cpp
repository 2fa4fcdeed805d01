/*
 * Compares two discovery records by their texts alone, so a changed timeToLive makes no
 * difference.
 */
#include "link/DiscoveredDeviceInfo.h"

namespace Tarnhollow {

bool DiscoveredDeviceInfo::equals(DiscoveredDeviceInfo const& other) const {
    return instanceName == other.instanceName && className == other.className &&
           softwareVersion == other.softwareVersion;
}

}  // namespace Tarnhollow
