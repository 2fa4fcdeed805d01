// NetObjectAddress: protocol 0, an object on the network: device, virtual device and object id.
//
// Equality looks at device, VD and object only; the session is never compared. Stream form: the
// session (version 8 on), UWord device, UByte VD, ULong object id.
#pragma once

#include "core/addresses/GlobalAddress.h"
#include "core/addresses/LocalObjectAddress.h"

namespace OV4 {

class NetObjectAddress : public GlobalAddress {
public:
    // Every constructor starts with user id 0.
    NetObjectAddress() : _device(0), _vdId(0), _objectId(0) {}
    NetObjectAddress(unsigned short device, unsigned char vd, unsigned int object)
        : _device(device), _vdId(vd), _objectId(object) {}
    /// From the packed form: VD from the top 8 bits, object from the low 24.
    NetObjectAddress(unsigned short device, unsigned int packed)
        : _device(device), _vdId(static_cast<unsigned char>(packed >> 24)), _objectId(packed & 0xFFFFFF) {}

    unsigned int getProtocol() const override { return 0; }
    /// Same protocol, and the other is a NetObjectAddress with the same device, VD and object.
    bool equals(GlobalAddress const& other) const override;
    bool operator==(NetObjectAddress const& other) const {
        return _device == other._device && _vdId == other._vdId && _objectId == other._objectId;
    }

    unsigned short getDevice() const { return _device; }
    unsigned char getVdId() const { return _vdId; }
    unsigned int getObjectId() const { return _objectId; }
    LocalObjectAddress getLocalObjectAddress() const { return LocalObjectAddress(_vdId, _objectId); }

    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

private:
    unsigned short _device;
    unsigned char _vdId;
    unsigned int _objectId;
};

KivStream& operator<<(KivStream& out, NetObjectAddress const& address);
KivStream& operator>>(KivStream& in, NetObjectAddress& address);

}  // namespace OV4
