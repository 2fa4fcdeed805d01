/*
 * Builds the message with the repeated id in decimal and hands it to AttributeException.
 */
#include "model/sv/DuplicateAttributeException.h"

#include <string>

namespace OV4 {

DuplicateAttributeException::DuplicateAttributeException(unsigned short id)
    : AttributeException("Duplicate attribute found. Attrib id = " + std::to_string(id)) {}

}  // namespace OV4
