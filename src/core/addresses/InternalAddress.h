// InternalAddress: protocol 2, a requester inside this process, known only by its user id.
//
// All internal addresses are the same address; their user ids differ only in the rights they carry.
#pragma once

#include "core/addresses/GlobalAddress.h"

namespace OV4 {

class InternalAddress : public GlobalAddress {
public:
    /// User id 1, the administrator.
    InternalAddress() : GlobalAddress(1) {}
    explicit InternalAddress(unsigned short user) : GlobalAddress(user) {}

    unsigned int getProtocol() const override { return 2; }
    /// True for any address of protocol 2, whatever the user ids.
    bool equals(GlobalAddress const& other) const override { return other.getProtocol() == 2; }
    /// Always true.
    bool operator==(InternalAddress const&) const { return true; }
};

/// The requester without rights (user id 0).
inline const InternalAddress NoUser(0);
/// The requester the object model uses for its own changes (user id 1).
inline const InternalAddress Admin(1);

}  // namespace OV4
