#include "model/objects/errors/ParentPoAlreadySetException.h"

namespace OV4 {

ParentPoAlreadySetException::ParentPoAlreadySetException() : OV4Exception("PO parent already set.") {}

}  // namespace OV4
