#include "core/addresses/LocalObjectAddress.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void LocalObjectAddress::serialize(KivStream& out) const {
    out.writeKivUByte(vdId);
    out.writeKivULong(objectId);
}

void LocalObjectAddress::deserialize(KivStream& in) {
    const unsigned char vd = in.readKivUByte();
    objectId = in.readKivULong();
    vdId = vd;
}

KivStream& operator<<(KivStream& out, LocalObjectAddress const& address) {
    address.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, LocalObjectAddress& address) {
    address.deserialize(in);
    return in;
}

}  // namespace OV4
