#include "core/addresses/LocalSVAddress.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void LocalSVAddress::serialize(KivStream& out) const {
    out.writeKivUWord(svId);
    object.serialize(out);
}

void LocalSVAddress::deserialize(KivStream& in) {
    const unsigned short id = in.readKivUWord();
    object.deserialize(in);
    svId = id;
}

KivStream& operator<<(KivStream& out, LocalSVAddress const& address) {
    address.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, LocalSVAddress& address) {
    address.deserialize(in);
    return in;
}

}  // namespace OV4
