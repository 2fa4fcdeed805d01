// AttributeException: the base of the failures of attributes and of attribute lookups.
#pragma once

#include <string>

#include "core/OV4Exception.h"

namespace OV4 {

class AttributeException : public OV4Exception {
public:
    AttributeException() = default;
    explicit AttributeException(std::string const& message) : OV4Exception(message) {}
};

}  // namespace OV4
