/*
 * Appends the requested type name to a fixed text for the base's message.
 */
#include "model/da/BadDeviceAbstractionTypeException.h"

namespace OV4 {

BadDeviceAbstractionTypeException::BadDeviceAbstractionTypeException(KivString const& typeName)
    : DeviceAbstractionException("Unknown device abstraction type = " + typeName) {}

}  // namespace OV4
