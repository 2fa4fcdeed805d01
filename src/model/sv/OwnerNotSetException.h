// OwnerNotSetException: a state variable or definition asked for its owning object before it has one.
#pragma once

#include "model/sv/SVException.h"

namespace OV4 {

class OwnerNotSetException : public SVException {
public:
    /// "SV Owner not set".
    OwnerNotSetException();
};

}  // namespace OV4
