#include "core/addresses/LocalDeviceAbstractionAddress.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void LocalDeviceAbstractionAddress::serialize(KivStream& out) const {
    out.writeKivULong(daId);
    object.serialize(out);
}

void LocalDeviceAbstractionAddress::deserialize(KivStream& in) {
    const unsigned int id = in.readKivULong();
    object.deserialize(in);
    daId = id;
}

KivStream& operator<<(KivStream& out, LocalDeviceAbstractionAddress const& address) {
    address.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, LocalDeviceAbstractionAddress& address) {
    address.deserialize(in);
    return in;
}

}  // namespace OV4
