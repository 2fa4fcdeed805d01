// NoDAFactoryException: a device asked for its device-abstraction factory while it has none.
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class NoDAFactoryException : public OV4Exception {
public:
    /// "Device has no device abstraction factory".
    NoDAFactoryException();
};

}  // namespace OV4
