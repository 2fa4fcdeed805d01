/*
 * Tells assigned type codes from the gaps and finds a code's name through its type factory.
 */
#include "core/values/KivDataType.h"

#include "core/OV4Exception.h"
#include "core/values/KivTypeFactoryBase.h"

namespace OV4 {

bool isAssignedDataType(unsigned code) {
    // The gaps are 13 to 124 and everything above 127.
    return code <= KIV_BIGBLOCK || (code >= KIV_UNITS && code <= KIV_ERROR);
}

const char* getDataTypeName(KivDataType code) {
    try {
        return getTypeFactory(code)->getTypeName();
    } catch (UnknownTypeException const&) {
        return "UNKNOWN";
    }
}

}  // namespace OV4
