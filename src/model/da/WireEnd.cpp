#include "WireEnd.h"

namespace OV4 {

bool WireEnd::operator<(WireEnd const& other) const {
    if (type != other.type) return type < other.type;
    if (signalTypes != other.signalTypes) return signalTypes < other.signalTypes;
    if (portIndex != other.portIndex) return portIndex < other.portIndex;
    if (!(object == other.object)) return object < other.object;
    if (parameter.daId != other.parameter.daId) return parameter.daId < other.parameter.daId;
    if (parameter.parameterId != other.parameter.parameterId)
        return parameter.parameterId < other.parameter.parameterId;
    if (parameter.index.x != other.parameter.index.x) return parameter.index.x < other.parameter.index.x;
    return parameter.index.y < other.parameter.index.y;
}

bool WireEnd::operator==(WireEnd const& other) const {
    return !(*this < other) && !(other < *this);
}

}  // namespace OV4
