// BadSVException: an SV id or name that an object does not have, or hides from the requester.
#pragma once

#include "core/values/KivString.h"
#include "model/sv/SVException.h"

namespace OV4 {

class BadSVException : public SVException {
public:
    /// "SV not found. SV id = " and the id in decimal.
    explicit BadSVException(unsigned short id);
    /// "SV not found. SV name = " and the name as given.
    explicit BadSVException(KivString const& name);
};

}  // namespace OV4
