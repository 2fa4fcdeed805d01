// DuplicateDAParameterException: a device-abstraction type given a second parameter definition
// under one id. Not a DAParameterException: it is a fault of the type, not of a parameter access.
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class DuplicateDAParameterException : public OV4Exception {
public:
    /// "Duplicate control found. Control ID = " and the id in decimal.
    explicit DuplicateDAParameterException(unsigned int id);
};

}  // namespace OV4
