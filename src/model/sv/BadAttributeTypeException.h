// BadAttributeTypeException: a value of a type that an attribute cannot take.
#pragma once

#include "model/sv/AttributeException.h"

namespace OV4 {

class BadAttributeTypeException : public AttributeException {
public:
    /// "Attribute type missmatch. Attrib id = " and the id in decimal.
    explicit BadAttributeTypeException(unsigned short id);
};

}  // namespace OV4
