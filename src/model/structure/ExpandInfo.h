// ExpandInfo: the id offsets an expansion has reached, passed by value down the definition tree;
// member groups add their instance's offsets.
#pragma once

namespace OV4 {

class ExpandInfo {
public:
    unsigned int svOffset = 0;      ///< added to state-variable and attribute ids
    unsigned int daOffset = 0;      ///< added to device-abstraction ids
    unsigned int indexXOffset = 0;  ///< added to parameter element x
    unsigned int indexYOffset = 0;  ///< added to parameter element y
};

}  // namespace OV4
