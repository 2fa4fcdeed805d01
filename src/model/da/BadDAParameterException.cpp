/*
 * Formats the id in decimal and passes the finished message to the base.
 */
#include "model/da/BadDAParameterException.h"

#include <string>

namespace OV4 {

BadDAParameterException::BadDAParameterException(unsigned int id)
    : DAParameterException("Control not found. Control ID = " + std::to_string(id)) {}

}  // namespace OV4
