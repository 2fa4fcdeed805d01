// BadDeviceAbstractionTypeException: a device-abstraction type name no registered type has.
#pragma once

#include "core/values/KivString.h"
#include "model/da/DeviceAbstractionException.h"

namespace OV4 {

class BadDeviceAbstractionTypeException : public DeviceAbstractionException {
public:
    /// "Unknown device abstraction type = " and the name.
    explicit BadDeviceAbstractionTypeException(KivString const& typeName);
};

}  // namespace OV4
