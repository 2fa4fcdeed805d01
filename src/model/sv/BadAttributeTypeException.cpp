/*
 * Builds the message with the id in decimal and hands it to AttributeException.
 */
#include "model/sv/BadAttributeTypeException.h"

#include <string>

namespace OV4 {

BadAttributeTypeException::BadAttributeTypeException(unsigned short id)
    : AttributeException("Attribute type missmatch. Attrib id = " + std::to_string(id)) {}

}  // namespace OV4
