/*
 * Both constructors only build a message for SVException, one from an id in decimal, the other
 * from a name.
 */
#include "model/sv/DuplicateSVException.h"

#include <string>

namespace OV4 {

DuplicateSVException::DuplicateSVException(unsigned short id)
    : SVException("SV already exists. SV id = " + std::to_string(id)) {}

DuplicateSVException::DuplicateSVException(KivString const& name)
    : SVException("SV already exists. SV name = " + name) {}

}  // namespace OV4
