/*
 * Turns the failing class id or name into the message handed to OV4Exception.
 */
#include "model/structure/BadProcessingObjectTypeException.h"

#include <string>

namespace OV4 {

// Id 42 gives "Unknown processing object type = 42".
BadProcessingObjectTypeException::BadProcessingObjectTypeException(unsigned short classId)
    : OV4Exception("Unknown processing object type = " + std::to_string(classId)) {}

BadProcessingObjectTypeException::BadProcessingObjectTypeException(KivString const& name)
    : OV4Exception("Unknown processing object type = " + name) {}

}  // namespace OV4
