// BadAttributeException: an attribute id or name that its owner does not have.
#pragma once

#include "core/values/KivString.h"
#include "model/sv/AttributeException.h"

namespace OV4 {

class BadAttributeException : public AttributeException {
public:
    /// "Attribute not found. Attrib id = " and the id in decimal.
    explicit BadAttributeException(unsigned short id);
    /// "Attribute not found. Attrib name = " and the name as given.
    explicit BadAttributeException(KivString const& name);
};

}  // namespace OV4
