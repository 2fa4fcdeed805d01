// BadObjectException: an object id or name that is not there, or not visible to the requester.
#pragma once

#include "core/OV4Exception.h"
#include "core/values/KivString.h"

namespace OV4 {

class BadObjectException : public OV4Exception {
public:
    /// "Object not found. Object id = " and the id in decimal.
    explicit BadObjectException(unsigned int id);
    /// "Object not found. Object id = " and the name.
    explicit BadObjectException(KivString const& name);
};

}  // namespace OV4
