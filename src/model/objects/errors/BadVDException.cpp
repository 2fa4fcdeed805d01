#include "model/objects/errors/BadVDException.h"

#include <string>

namespace OV4 {

BadVDException::BadVDException(unsigned char id)
    : OV4Exception("VD not found. VD id = " + std::to_string(static_cast<unsigned int>(id))) {}

BadVDException::BadVDException(KivString const& name) : OV4Exception("VD not found. VD name = " + name) {}

}  // namespace OV4
