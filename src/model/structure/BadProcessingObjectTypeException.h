// BadProcessingObjectTypeException: a processing-object or virtual-device class that the factories
// cannot make: no registered structure where one must exist, a creator entry that is null or a
// creator that made nothing, or a class name that was never registered.
#pragma once

#include "core/OV4Exception.h"
#include "core/values/KivString.h"

namespace OV4 {

class BadProcessingObjectTypeException : public OV4Exception {
public:
    /// "Unknown processing object type = " and the class id in decimal.
    explicit BadProcessingObjectTypeException(unsigned short classId);
    /// "Unknown processing object type = " and the class name.
    explicit BadProcessingObjectTypeException(KivString const& name);
};

}  // namespace OV4
