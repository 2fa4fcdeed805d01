/*
 * Writes and reads an object address, using the same field order in both directions.
 */
#include "formats/presets/OV4Temp/LocalObjectAddress.h"

#include "core/streams/KivStream.h"

namespace OV4Temp {

void LocalObjectAddress::serialize(OV4::KivStream& out) const {
    out.writeKivUByte(vdId);
    out.writeKivULong(objectId);
}

void LocalObjectAddress::deserialize(OV4::KivStream& in) {
    // Kept local, so a throw from the second read changes neither field.
    unsigned char vd = in.readKivUByte();
    objectId = in.readKivULong();
    vdId = vd;
}

}  // namespace OV4Temp
