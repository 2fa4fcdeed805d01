/*
 * Builds the message in the base initializer; id 12 gives "Control ID = 12".
 */
#include "model/da/DuplicateDAParameterException.h"

#include <string>

namespace OV4 {

DuplicateDAParameterException::DuplicateDAParameterException(unsigned int id)
    : OV4Exception("Duplicate control found. Control ID = " + std::to_string(id)) {}

}  // namespace OV4
