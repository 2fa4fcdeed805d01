// VenueTableContentException: a venue table whose actions cannot be written, read or validated
// because its recall data type is neither UWord (by id) nor String (by name).
#pragma once

#include "core/OV4Exception.h"

namespace OV4 {

class VenueTableContentException : public OV4Exception {
public:
    /// "Invalid Venue Table".
    VenueTableContentException();
};

}  // namespace OV4
