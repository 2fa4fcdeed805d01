#include "model/objects/errors/ParentNodeNotSetException.h"

namespace OV4 {

ParentNodeNotSetException::ParentNodeNotSetException() : OV4Exception("VD parent node not set.") {}

}  // namespace OV4
