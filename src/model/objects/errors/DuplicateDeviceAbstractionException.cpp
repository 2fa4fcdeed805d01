#include "model/objects/errors/DuplicateDeviceAbstractionException.h"

#include <string>

namespace OV4 {

DuplicateDeviceAbstractionException::DuplicateDeviceAbstractionException(unsigned int id)
    : DeviceAbstractionException("Duplicate device abstraction. Id = " + std::to_string(id)) {}

}  // namespace OV4
