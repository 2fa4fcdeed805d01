/*
 * Joins prefix and reason before the base class is built.
 */
#include "model/sv/SecurityException.h"

namespace OV4 {

SecurityException::SecurityException(std::string const& reason)
    : OV4Exception("Security exception : " + reason) {}

}  // namespace OV4
