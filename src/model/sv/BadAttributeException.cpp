/*
 * Builds the message for a failed attribute lookup, by id or by name, and hands it to the base
 * exception.
 */
#include "model/sv/BadAttributeException.h"

#include <string>

namespace OV4 {

BadAttributeException::BadAttributeException(unsigned short id)
    : AttributeException("Attribute not found. Attrib id = " + std::to_string(id)) {}

BadAttributeException::BadAttributeException(KivString const& name)
    : AttributeException("Attribute not found. Attrib name = " + name) {}

}  // namespace OV4
