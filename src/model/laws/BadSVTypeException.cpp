#include "model/laws/BadSVTypeException.h"

#include <string>

namespace OV4 {

BadSVTypeException::BadSVTypeException(unsigned short id)
    : SVException("SV type missmatch. SV id = " + std::to_string(id)) {}

BadSVTypeException::BadSVTypeException(KivString name)
    : SVException("SV type missmatch. SV className = " + name) {}

}  // namespace OV4
