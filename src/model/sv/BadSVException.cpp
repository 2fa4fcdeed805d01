/*
 * Both constructors only build a message, from an id in decimal or a name, for SVException.
 */
#include "model/sv/BadSVException.h"

#include <string>

namespace OV4 {

BadSVException::BadSVException(unsigned short id)
    : SVException("SV not found. SV id = " + std::to_string(id)) {}

BadSVException::BadSVException(KivString const& name) : SVException("SV not found. SV name = " + name) {}

}  // namespace OV4
