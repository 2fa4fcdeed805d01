// BoostIPC: the stand-in for a local inter-process link to a unit, chosen for the node text
// "TarnhollowIPC". It never carries data: it is never open, every read and write fails, and its
// connect and close only say so on standard output.
#pragma once

#include "core/values/KivString.h"
#include "link/BoostSocketBase.h"

namespace OV4 {

class BoostIPC : public BoostSocketBase {
public:
    /// The name and the flag are accepted and not kept (the connection passes "Model").
    BoostIPC(KivString const& name, bool flag);
    ~BoostIPC() override = default;

    /// Prints "connect IPC ".
    void connect();
    /// Prints "IPC Read fail" and throws OV4::SocketException.
    unsigned int blockingRead(signed char* buffer, unsigned int size) override;
    /// Throws OV4::SocketException.
    void blockingWrite(signed char const* buffer, unsigned int size) override;
    /// Prints "close IPC " and "closed IPC ".
    void close() override;
    /// Always false.
    bool isOpen() const override;

private:
    bool _open = false;
};

}  // namespace OV4
