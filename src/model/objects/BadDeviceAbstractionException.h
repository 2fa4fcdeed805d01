// BadDeviceAbstractionException: a device abstraction that an object does not have, or has with
// another type.
#pragma once

#include "model/da/DeviceAbstractionException.h"

namespace OV4 {

class BadDeviceAbstractionException : public DeviceAbstractionException {
public:
    /// With actual 0: "Missing device abstraction. Id = " and the id; else "Incorrect device
    /// abstraction. Id = " id ". Required " required ". Actual " actual ".".
    explicit BadDeviceAbstractionException(unsigned int id, unsigned int required = 0,
                                           unsigned int actual = 0);
};

}  // namespace OV4
