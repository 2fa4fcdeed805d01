/*
 * Passes one fixed message, without an id or name, to SVException.
 */
#include "model/sv/OwnerNotSetException.h"

namespace OV4 {

OwnerNotSetException::OwnerNotSetException() : SVException("SV Owner not set") {}

}  // namespace OV4
