// GlobalAddress: the abstract base of every requester or target named across the system.
//
// Each carries a session (the requester's user id, whose rights are checked). The session travels on
// streams from version 8 on; older streams carry none and leave it as it was.
#pragma once

#include "core/Session.h"

namespace OV4 {

class KivStream;  // stream of the address's stream form

class GlobalAddress {
public:
    // Virtual so that an address deleted through this base is destroyed whole.
    virtual ~GlobalAddress() = default;

    /// 0 for an object on the network, 2 for a requester inside this process.
    virtual unsigned int getProtocol() const = 0;
    virtual bool equals(GlobalAddress const& other) const = 0;

    Session& getSession() { return _session; }
    Session const& getSession() const { return _session; }

    /// The session alone: one UWord, the user id.
    void serialize(KivStream& out) const;
    /// Reads the session only from streams of version 8 or later.
    void deserialize(KivStream& in);

protected:
    GlobalAddress() = default;
    explicit GlobalAddress(unsigned short userId) : _session(userId) {}
    GlobalAddress(GlobalAddress const&) = default;
    GlobalAddress& operator=(GlobalAddress const&) = default;

private:
    Session _session;
};

}  // namespace OV4
