// BadDAParameterTypeException: typed access to a parameter of another value type.
#pragma once

#include "model/da/DAParameterException.h"

namespace OV4 {

class BadDAParameterTypeException : public DAParameterException {
public:
    /// "Incorrect control type. Control ID = " and the id in decimal.
    explicit BadDAParameterTypeException(unsigned int id);
};

}  // namespace OV4
