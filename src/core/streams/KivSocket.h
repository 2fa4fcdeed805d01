// KivSocket: the byte-socket interface that KivSocketStream works on.
//
// blockingRead waits until at least one byte has arrived and returns how many it put into `buffer`
// (at most `size`); blockingWrite sends all `size` bytes before it returns. Both report a failed or
// closed connection by throwing SocketException. The implementation decides which threads may call
// it; KivSocketStream reads from one thread and writes from another.
#pragma once

namespace OV4 {

class KivSocket {
public:
    virtual ~KivSocket() = default;

    virtual unsigned int blockingRead(signed char* buffer, unsigned int size) = 0;
    virtual void blockingWrite(signed char const* buffer, unsigned int size) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}  // namespace OV4
