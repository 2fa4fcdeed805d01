/*
 * Formats the id and both index parts in decimal, so id 7 at 2, 0 ends in "7Index = 2, 0".
 */
#include "model/da/BadDAParameterIndexException.h"

#include <string>

namespace OV4 {

BadDAParameterIndexException::BadDAParameterIndexException(unsigned int id, DAParameterIndex const& index)
    : DAParameterException("Control index out of bounds. Control ID = " + std::to_string(id) +
                           "Index = " + std::to_string(index.x) + ", " + std::to_string(index.y)) {}

}  // namespace OV4
