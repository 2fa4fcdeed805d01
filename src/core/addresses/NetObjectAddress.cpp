#include "core/addresses/NetObjectAddress.h"

#include "core/streams/KivStream.h"

namespace OV4 {

bool NetObjectAddress::equals(GlobalAddress const& other) const {
    if (other.getProtocol() != getProtocol()) return false;
    auto const* net = dynamic_cast<NetObjectAddress const*>(&other);
    return net != nullptr && *this == *net;
}

void NetObjectAddress::serialize(KivStream& out) const {
    GlobalAddress::serialize(out);
    out.writeKivUWord(_device);
    out.writeKivUByte(_vdId);
    out.writeKivULong(_objectId);
}

void NetObjectAddress::deserialize(KivStream& in) {
    GlobalAddress::deserialize(in);
    const unsigned short device = in.readKivUWord();
    const unsigned char vd = in.readKivUByte();
    _objectId = in.readKivULong();
    _device = device;
    _vdId = vd;
}

KivStream& operator<<(KivStream& out, NetObjectAddress const& address) {
    address.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, NetObjectAddress& address) {
    address.deserialize(in);
    return in;
}

}  // namespace OV4
