#include "KivDataType.h"

namespace OV4 {

bool isAssignedDataType(unsigned code) { return code <= KIV_BIGBLOCK || (code >= KIV_UNITS && code <= KIV_ERROR); }

const char* getDataTypeName(KivDataType code) {
    static const char* const names[] = {"Byte",   "UByte",  "Word",   "UWord",  "Long",
                                        "ULong",  "Float32", "Float64", "Block", "String",
                                        "Long64", "ULong64", "BigBlock"};
    if (code <= KIV_BIGBLOCK) return names[code];
    switch (code) {
        case KIV_UNITS: return "Units";
        case KIV_PERCENT: return "Percent";
        case KIV_ERROR: return "Error";
        default: return "UNKNOWN";
    }
}

}  // namespace OV4
