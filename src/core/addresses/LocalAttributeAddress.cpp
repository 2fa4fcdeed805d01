#include "core/addresses/LocalAttributeAddress.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void LocalAttributeAddress::serialize(KivStream& out) const {
    out.writeKivUWord(attributeId);
    object.serialize(out);
}

void LocalAttributeAddress::deserialize(KivStream& in) {
    const unsigned short id = in.readKivUWord();
    object.deserialize(in);
    attributeId = id;
}

KivStream& operator<<(KivStream& out, LocalAttributeAddress const& address) {
    address.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, LocalAttributeAddress& address) {
    address.deserialize(in);
    return in;
}

}  // namespace OV4
