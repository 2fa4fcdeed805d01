// BadDeviceAbstractionException: a device abstraction an object does not have, or has of another type.
#pragma once

#include "model/da/DeviceAbstractionException.h"

namespace OV4 {

class BadDeviceAbstractionException : public DeviceAbstractionException {
public:
    /// With `actual` 0: "Missing device abstraction. Id = " and the id; otherwise "Incorrect device
    /// abstraction. Id = <id>. Required <required>. Actual <actual>.".
    BadDeviceAbstractionException(unsigned int id, unsigned int required, unsigned int actual);
};

}  // namespace OV4
