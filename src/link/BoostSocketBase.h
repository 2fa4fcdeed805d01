// BoostSocketBase: the common base of the link's byte sockets (the TCP socket and the local-IPC
// stub). It adds nothing to KivSocket; it marks the sockets that the link itself makes.
#pragma once

#include "core/streams/KivSocket.h"

namespace OV4 {

class BoostSocketBase : public KivSocket {
public:
    ~BoostSocketBase() override = default;
};

}  // namespace OV4
