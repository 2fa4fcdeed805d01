#include "model/objects/errors/BadObjectException.h"

#include <string>

namespace OV4 {

BadObjectException::BadObjectException(unsigned int id)
    : OV4Exception("Object not found. Object id = " + std::to_string(id)) {}

BadObjectException::BadObjectException(KivString const& name)
    : OV4Exception("Object not found. Object id = " + name) {}

}  // namespace OV4
