// DuplicateAttributeException: an attribute whose id or name its object has already registered.
#pragma once

#include "model/sv/AttributeException.h"

namespace OV4 {

class DuplicateAttributeException : public AttributeException {
public:
    /// "Duplicate attribute found. Attrib id = " and the id in decimal.
    explicit DuplicateAttributeException(unsigned short id);
};

}  // namespace OV4
