// BadVDException: a virtual device id or name that the node does not hold, or that the requester
// may not see.
#pragma once

#include "core/OV4Exception.h"
#include "core/values/KivString.h"

namespace OV4 {

class BadVDException : public OV4Exception {
public:
    /// "VD not found. VD id = " and the id in decimal.
    explicit BadVDException(unsigned char id);
    /// "VD not found. VD name = " and the name.
    explicit BadVDException(KivString const& name);
};

}  // namespace OV4
