// DuplicateDeviceAbstractionException: a device-abstraction id that the object has already registered.
#pragma once

#include "model/da/DeviceAbstractionException.h"

namespace OV4 {

class DuplicateDeviceAbstractionException : public DeviceAbstractionException {
public:
    /// "Duplicate device abstraction. Id = " and the id in decimal.
    explicit DuplicateDeviceAbstractionException(unsigned int id);
};

}  // namespace OV4
