// LocalAttributeAddress: one attribute of an object, a LocalObjectAddress followed by its id.
//
// A plain value type used as a map key. Stream form: UWord id first, then UByte VD and ULong object id.
#pragma once

#include "core/addresses/LocalObjectAddress.h"

namespace OV4 {

class LocalAttributeAddress {
public:
    constexpr LocalAttributeAddress() : object(), attributeId(0) {}
    constexpr LocalAttributeAddress(unsigned char vd, unsigned int objectId, unsigned short id)
        : object(vd, objectId), attributeId(id) {}
    constexpr LocalAttributeAddress(LocalObjectAddress const& objectAddress, unsigned short id)
        : object(objectAddress), attributeId(id) {}

    /// By VD id, then object id, then attributeId.
    bool operator<(LocalAttributeAddress const& other) const {
        if (!(object == other.object)) return object < other.object;
        return attributeId < other.attributeId;
    }

    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

    LocalObjectAddress object;
    unsigned short attributeId;
};

KivStream& operator<<(KivStream& out, LocalAttributeAddress const& address);
KivStream& operator>>(KivStream& in, LocalAttributeAddress& address);

}  // namespace OV4
