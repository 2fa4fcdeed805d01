// LocalSVAddress: one state variable of an object, a LocalObjectAddress followed by its id.
//
// A plain value type used as a map key. Stream form: UWord id first, then UByte VD and ULong object id.
#pragma once

#include "core/addresses/LocalObjectAddress.h"

namespace OV4 {

class LocalSVAddress {
public:
    constexpr LocalSVAddress() : object(), svId(0) {}
    constexpr LocalSVAddress(unsigned char vd, unsigned int objectId, unsigned short id)
        : object(vd, objectId), svId(id) {}
    constexpr LocalSVAddress(LocalObjectAddress const& objectAddress, unsigned short id)
        : object(objectAddress), svId(id) {}

    /// All three fields equal.
    bool operator==(LocalSVAddress const& other) const {
        return object == other.object && svId == other.svId;
    }
    /// By VD id, then object id, then svId.
    bool operator<(LocalSVAddress const& other) const {
        if (!(object == other.object)) return object < other.object;
        return svId < other.svId;
    }

    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

    LocalObjectAddress object;
    unsigned short svId;
};

KivStream& operator<<(KivStream& out, LocalSVAddress const& address);
KivStream& operator>>(KivStream& in, LocalSVAddress& address);

}  // namespace OV4
