/*
 * Builds the message for a device abstraction that is absent or of the wrong kind.
 */
#include "model/objects/errors/BadDeviceAbstractionException.h"

#include <string>

namespace OV4 {

namespace {

std::string describe(unsigned int id, unsigned int required, unsigned int actual) {
    // An actual value of 0 stands for none, and required is then left out. For id 7, required 3
    // and actual 5 the text ends "Id = 7. Required 3. Actual 5."
    if (actual == 0) return "Missing device abstraction. Id = " + std::to_string(id);
    return "Incorrect device abstraction. Id = " + std::to_string(id) + ". Required " +
           std::to_string(required) + ". Actual " + std::to_string(actual) + ".";
}

}  // namespace

BadDeviceAbstractionException::BadDeviceAbstractionException(unsigned int id, unsigned int required,
                                                             unsigned int actual)
    : DeviceAbstractionException(describe(id, required, actual)) {}

}  // namespace OV4
