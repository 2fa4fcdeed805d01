// ObjectSecurityUserInstance: the permissions that object settings give one user name: the object
// mask and SV masks by SV id or SV name. Turned into the object's ObjectSecurity by user id when the
// object is initialised. A plain value type.
#pragma once

#include <map>

#include "model/objects/KivValueKey.h"

namespace OV4 {

struct ObjectSecurityUserInstance {
    unsigned int permissions = 0;                       ///< object permission mask
    std::map<KivValueKey, unsigned int> svPermissions;  ///< SV masks by SV id or SV name
};

}  // namespace OV4
