// OV4Temp::LocalObjectAddress: one object of a node as the unit's preset storage names it.
//
// A plain copyable value. Stream form: vdId as one byte, then objectId as four bytes (big-endian).
#pragma once

namespace OV4 {
class KivStream;  // stream of the address's stream form
}

namespace OV4Temp {

class LocalObjectAddress {
public:
    LocalObjectAddress() = default;
    LocalObjectAddress(unsigned char vd, unsigned int object) : vdId(vd), objectId(object) {}

    void serialize(OV4::KivStream& out) const;
    void deserialize(OV4::KivStream& in);

    unsigned char vdId = 0;     ///< virtual device
    unsigned int objectId = 0;  ///< object within the virtual device
};

}  // namespace OV4Temp
