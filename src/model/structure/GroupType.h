// GroupType: the naming level a member group fills; it indexes the levels of MemberInfo.
#pragma once

namespace OV4 {

enum GroupType : unsigned int {
    GROUP_CHANNEL = 0,
    GROUP_BAND = 1,
    GROUP_SLOT = 2,
    GROUP_NUMBER = 3,
    GROUP_MEMBER = 4,  ///< the defined item's own name
};

}  // namespace OV4
