#include "model/objects/errors/NoDAFactoryException.h"

namespace OV4 {

NoDAFactoryException::NoDAFactoryException() : OV4Exception("Device has no device abstraction factory") {}

}  // namespace OV4
