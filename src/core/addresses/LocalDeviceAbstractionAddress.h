// LocalDeviceAbstractionAddress: one device-abstraction block of an object, a LocalObjectAddress followed by
// its id.
//
// A plain value type used as a map key. Stream form: ULong id first, then UByte VD and ULong object id.
#pragma once

#include "core/addresses/LocalObjectAddress.h"

namespace OV4 {

class LocalDeviceAbstractionAddress {
public:
    constexpr LocalDeviceAbstractionAddress() : object(), daId(0) {}
    constexpr LocalDeviceAbstractionAddress(unsigned char vd, unsigned int objectId, unsigned int id)
        : object(vd, objectId), daId(id) {}
    constexpr LocalDeviceAbstractionAddress(LocalObjectAddress const& objectAddress, unsigned int id)
        : object(objectAddress), daId(id) {}

    /// By VD id, then object id, then daId.
    bool operator<(LocalDeviceAbstractionAddress const& other) const {
        if (!(object == other.object)) return object < other.object;
        return daId < other.daId;
    }

    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

    LocalObjectAddress object;
    unsigned int daId;
};

KivStream& operator<<(KivStream& out, LocalDeviceAbstractionAddress const& address);
KivStream& operator>>(KivStream& in, LocalDeviceAbstractionAddress& address);

}  // namespace OV4
