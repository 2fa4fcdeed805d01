// KivSocketStream: a buffered stream over a connected KivSocket (not owned).
//
// Reads are served from a read buffer that one blockingRead refills when it runs dry; writes collect
// in a write buffer that is sent when full or on flush(). Socket failures become
// KivStreamReadException / KivStreamWriteException ("Stream read error" / "Stream write error").
// The reading half and the writing half share no field and leave the counters alone, so one thread
// may read (readLine) while another writes and flushes; two readers or two writers at once may not.
// The destructor neither flushes nor closes the socket.
#pragma once

#include <memory>

#include "core/streams/KivSocket.h"
#include "core/streams/KivStream.h"

namespace OV4 {

class KivSocketStream : public KivStream {
public:
    /// Buffer sizes below 1 are taken as 1. The console connection uses 2000 and 2000.
    KivSocketStream(KivSocket& socket, unsigned int readBufferSize, unsigned int writeBufferSize);
    ~KivSocketStream() override = default;

    /// Delivers `count` bytes, refilling the read buffer from the socket as often as needed. On a
    /// socket failure the bytes delivered so far are lost to the caller; the next read asks the
    /// socket again.
    void read(void* buffer, unsigned int count) override;
    /// Buffers the bytes, sending the buffer each time it fills.
    void write(void const* buffer, unsigned int count) override;
    /// Sends what the write buffer holds in one blockingWrite; on failure the bytes stay buffered.
    void flush() override;

private:
    KivSocket& _socket;
    std::unique_ptr<signed char[]> _readBuffer;
    std::unique_ptr<signed char[]> _writeBuffer;
    unsigned int _readFill = 0;
    unsigned int _readBufferSize;
    unsigned int _writeBufferSize;
    unsigned int _readPosition = 0;
    unsigned int _writeFill = 0;
};

}  // namespace OV4
