// DeviceAbstractionException: the base of the failures of device abstractions and their types.
#pragma once

#include <string>

#include "core/OV4Exception.h"

namespace OV4 {

class DeviceAbstractionException : public OV4Exception {
public:
    DeviceAbstractionException() = default;
    explicit DeviceAbstractionException(std::string const& message) : OV4Exception(message) {}
};

}  // namespace OV4
