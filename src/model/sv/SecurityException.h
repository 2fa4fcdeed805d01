// SecurityException: a requester without the permission an access needs.
#pragma once

#include <string>

#include "core/OV4Exception.h"

namespace OV4 {

class SecurityException : public OV4Exception {
public:
    /// "Security exception : " followed by the reason.
    explicit SecurityException(std::string const& reason);
};

}  // namespace OV4
