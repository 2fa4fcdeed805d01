#include "model/objects/errors/ParentPoNotSetException.h"

namespace OV4 {

ParentPoNotSetException::ParentPoNotSetException() : OV4Exception("PO parent not set.") {}

}  // namespace OV4
