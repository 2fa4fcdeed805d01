// ParentPoNotSetException: an object or structure asked for its parent before it has one.
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class ParentPoNotSetException : public OV4Exception {
public:
    /// "PO parent not set."
    ParentPoNotSetException();
};

}  // namespace OV4
