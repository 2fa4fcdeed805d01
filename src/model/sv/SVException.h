// SVException: the base of the failures of state variables and their definitions.
#pragma once

#include <string>

#include "core/OV4Exception.h"

namespace OV4 {

class SVException : public OV4Exception {
public:
    SVException() = default;
    explicit SVException(std::string const& message) : OV4Exception(message) {}
};

}  // namespace OV4
