// BadDAParameterException: an unknown or taken parameter id of a device abstraction.
#pragma once

#include "model/da/DAParameterException.h"

namespace OV4 {

class BadDAParameterException : public DAParameterException {
public:
    /// "Control not found. Control ID = " and the id in decimal.
    explicit BadDAParameterException(unsigned int id);
};

}  // namespace OV4
