// OV4Temp::LocalSVAddress: one state variable of a node, the key of a preset scene's values.
//
// A plain copyable value. Stream form: svId (two bytes), vdId (one byte), objectId (four bytes),
// all big-endian. Ordered by vdId, then objectId, then svId, so the order in memory differs from the
// order of the fields on disk.
#pragma once

namespace OV4 {
class KivStream;  // stream of the address's stream form
}

namespace OV4Temp {

class LocalSVAddress {
public:
    LocalSVAddress() = default;
    LocalSVAddress(unsigned char vd, unsigned int object, unsigned short sv)
        : vdId(vd), objectId(object), svId(sv) {}

    void serialize(OV4::KivStream& out) const;
    /// Changes the address only once all three fields have been read.
    void deserialize(OV4::KivStream& in);

    bool operator<(LocalSVAddress const& other) const;
    bool operator==(LocalSVAddress const& other) const;

    unsigned char vdId = 0;     ///< virtual device
    unsigned int objectId = 0;  ///< object within the virtual device
    unsigned short svId = 0;    ///< state variable within the object
};

OV4::KivStream& operator<<(OV4::KivStream& out, LocalSVAddress const& address);
OV4::KivStream& operator>>(OV4::KivStream& in, LocalSVAddress& address);

}  // namespace OV4Temp
