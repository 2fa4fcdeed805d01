// DuplicateDeviceAbstractionException: a device abstraction registered under an id the object has
// already given.
#pragma once

#include "model/da/DeviceAbstractionException.h"

namespace OV4 {

class DuplicateDeviceAbstractionException : public DeviceAbstractionException {
public:
    /// "Duplicate device abstraction. Id = " and the id.
    explicit DuplicateDeviceAbstractionException(unsigned int id);
};

}  // namespace OV4
