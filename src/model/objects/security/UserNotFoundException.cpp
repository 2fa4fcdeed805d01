#include "model/objects/security/UserNotFoundException.h"

namespace OV4 {

UserNotFoundException::UserNotFoundException() : OV4Exception("User not found") {}

UserNotFoundException::UserNotFoundException(KivString const& name)
    : OV4Exception("User not found : " + name) {}

}  // namespace OV4
