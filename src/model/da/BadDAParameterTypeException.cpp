/*
 * Formats the id in decimal and passes the finished message to the base.
 */
#include "model/da/BadDAParameterTypeException.h"

#include <string>

namespace OV4 {

BadDAParameterTypeException::BadDAParameterTypeException(unsigned int id)
    : DAParameterException("Incorrect control type. Control ID = " + std::to_string(id)) {}

}  // namespace OV4
