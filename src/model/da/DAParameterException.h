// DAParameterException: the base of the failures of device-abstraction parameter access.
#pragma once

#include <string>

#include "core/OV4Exception.h"

namespace OV4 {

class DAParameterException : public OV4Exception {
public:
    DAParameterException() = default;
    explicit DAParameterException(std::string const& message) : OV4Exception(message) {}
};

}  // namespace OV4
