/*
 * Streams a state variable's address and gives it ordering and equality. The stream operators
 * forward to serialize and deserialize, whose field orders must stay the same.
 */
#include "formats/presets/OV4Temp/LocalSVAddress.h"

#include <tuple>

#include "core/streams/KivStream.h"

namespace OV4Temp {

void LocalSVAddress::serialize(OV4::KivStream& out) const {
    out.writeKivUWord(svId);
    out.writeKivUByte(vdId);
    out.writeKivULong(objectId);
}

void LocalSVAddress::deserialize(OV4::KivStream& in) {
    // Locals keep the old address whole if a later read throws.
    unsigned short sv = in.readKivUWord();
    unsigned char vd = in.readKivUByte();
    unsigned int object = in.readKivULong();
    svId = sv;
    vdId = vd;
    objectId = object;
}

bool LocalSVAddress::operator<(LocalSVAddress const& other) const {
    // The device decides first: device 1, object 9 sorts before device 2, object 0, whatever their
    // svId.
    return std::tie(vdId, objectId, svId) < std::tie(other.vdId, other.objectId, other.svId);
}

bool LocalSVAddress::operator==(LocalSVAddress const& other) const {
    return vdId == other.vdId && objectId == other.objectId && svId == other.svId;
}

OV4::KivStream& operator<<(OV4::KivStream& out, LocalSVAddress const& address) {
    address.serialize(out);
    return out;
}

OV4::KivStream& operator>>(OV4::KivStream& in, LocalSVAddress& address) {
    address.deserialize(in);
    return in;
}

}  // namespace OV4Temp
