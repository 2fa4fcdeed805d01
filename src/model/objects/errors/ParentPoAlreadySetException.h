// ParentPoAlreadySetException: an object that already has a parent was given another.
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class ParentPoAlreadySetException : public OV4Exception {
public:
    /// "PO parent already set."
    ParentPoAlreadySetException();
};

}  // namespace OV4
