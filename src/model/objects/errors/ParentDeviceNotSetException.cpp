#include "model/objects/errors/ParentDeviceNotSetException.h"

namespace OV4 {

ParentDeviceNotSetException::ParentDeviceNotSetException() : OV4Exception("Node parent device not set.") {}

}  // namespace OV4
