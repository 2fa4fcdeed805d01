#include "model/da/WireEnd.h"

#include <tuple>

namespace OV4 {

bool WireEnd::operator<(WireEnd const& other) const {
    auto const key = [](WireEnd const& end) {
        return std::tie(end.type, end.signalTypes, end.portIndex, end.object, end.parameter.daId,
                        end.parameter.parameterId, end.parameter.index.x, end.parameter.index.y);
    };
    return key(*this) < key(other);
}

bool WireEnd::operator==(WireEnd const& other) const {
    return !(*this < other) && !(other < *this);
}

}  // namespace OV4
