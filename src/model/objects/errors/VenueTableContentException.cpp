#include "model/objects/errors/VenueTableContentException.h"

namespace OV4 {

VenueTableContentException::VenueTableContentException() : OV4Exception("Invalid Venue Table") {}

}  // namespace OV4
