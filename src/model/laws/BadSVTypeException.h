// BadSVTypeException: a state-variable class id or law name that names no registered control law, or
// a value of another type than a state variable's. Thrown by value.
#pragma once

#include "core/values/KivString.h"
#include "model/sv/SVException.h"

namespace OV4 {

class BadSVTypeException : public SVException {
public:
    /// "SV type missmatch. SV id = " and the id in decimal.
    explicit BadSVTypeException(unsigned short id);
    /// "SV type missmatch. SV className = " and the name as given.
    explicit BadSVTypeException(KivString name);
};

}  // namespace OV4
