// ParentDeviceNotSetException: a node asked for its device before one was set.
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class ParentDeviceNotSetException : public OV4Exception {
public:
    /// "Node parent device not set."
    ParentDeviceNotSetException();
};

}  // namespace OV4
