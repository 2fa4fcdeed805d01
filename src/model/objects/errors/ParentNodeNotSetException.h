// ParentNodeNotSetException: a virtual device asked for its node before one was set.
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class ParentNodeNotSetException : public OV4Exception {
public:
    /// "VD parent node not set."
    ParentNodeNotSetException();
};

}  // namespace OV4
