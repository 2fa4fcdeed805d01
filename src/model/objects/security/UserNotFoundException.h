// UserNotFoundException: a user id or name the security manager does not have.
#pragma once

#include "core/OV4Exception.h"
#include "core/values/KivString.h"

namespace OV4 {

class UserNotFoundException : public OV4Exception {
public:
    /// "User not found".
    UserNotFoundException();
    /// "User not found : " and the name.
    explicit UserNotFoundException(KivString const& name);
};

}  // namespace OV4
