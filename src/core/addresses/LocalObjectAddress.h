// LocalObjectAddress: an object inside a node, named by its virtual device and object id.
//
// A plain value type used as a map key. The packed 32-bit form carries the VD id in its top 8 bits and
// the object id in its low 24 bits. Stream form: UByte VD, ULong object id.
#pragma once

namespace OV4 {

class KivStream;  // stream of the address's stream form

class LocalObjectAddress {
public:
    constexpr LocalObjectAddress() : vdId(0), objectId(0) {}
    constexpr LocalObjectAddress(unsigned char vd, unsigned int object) : vdId(vd), objectId(object) {}
    /// From the packed form: VD from the top 8 bits, object from the low 24.
    explicit constexpr LocalObjectAddress(unsigned int packed)
        : vdId(static_cast<unsigned char>(packed >> 24)), objectId(packed & 0xFFFFFF) {}

    bool operator==(LocalObjectAddress const& other) const {
        return vdId == other.vdId && objectId == other.objectId;
    }
    /// By VD id, then by object id.
    bool operator<(LocalObjectAddress const& other) const {
        return vdId != other.vdId ? vdId < other.vdId : objectId < other.objectId;
    }

    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

    unsigned char vdId;
    unsigned int objectId;
};

KivStream& operator<<(KivStream& out, LocalObjectAddress const& address);
KivStream& operator>>(KivStream& in, LocalObjectAddress& address);

/// The node manager's own address: VD 0, object 0.
inline constexpr LocalObjectAddress NodeManagerAddress{};

}  // namespace OV4
