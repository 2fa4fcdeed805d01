#include "core/streams/KivSocketStream.h"

#include <algorithm>
#include <cstring>

namespace OV4 {

KivSocketStream::KivSocketStream(KivSocket& socket, unsigned int readBufferSize, unsigned int writeBufferSize)
    : _socket(socket),
      _readBufferSize(std::max(readBufferSize, 1u)),
      _writeBufferSize(std::max(writeBufferSize, 1u)) {
    // A buffer of 0 bytes would never fill or drain, and read and write would loop forever.
    _readBuffer.reset(new signed char[_readBufferSize]);
    _writeBuffer.reset(new signed char[_writeBufferSize]);
}

void KivSocketStream::read(void* buffer, unsigned int count) {
    auto* out = static_cast<signed char*>(buffer);
    unsigned int delivered = 0;
    while (delivered < count) {
        if (_readPosition == _readFill) {
            unsigned int received;
            try {
                received = _socket.blockingRead(_readBuffer.get(), _readBufferSize);
            } catch (SocketException const&) {
                throw KivStreamReadException();
            }
            _readFill = std::min(received, _readBufferSize);
            _readPosition = 0;
            continue;
        }
        unsigned int n = std::min(_readFill - _readPosition, count - delivered);
        std::memcpy(out + delivered, _readBuffer.get() + _readPosition, n);
        _readPosition += n;
        delivered += n;
    }
}

void KivSocketStream::write(void const* buffer, unsigned int count) {
    auto const* in = static_cast<signed char const*>(buffer);
    unsigned int taken = 0;
    while (taken < count) {
        unsigned int n = std::min(_writeBufferSize - _writeFill, count - taken);
        std::memcpy(_writeBuffer.get() + _writeFill, in + taken, n);
        _writeFill += n;
        taken += n;
        if (_writeFill == _writeBufferSize) flush();
    }
}

void KivSocketStream::flush() {
    if (_writeFill == 0) return;
    try {
        _socket.blockingWrite(_writeBuffer.get(), _writeFill);
    } catch (SocketException const&) {
        throw KivStreamWriteException();
    }
    _writeFill = 0;
}

}  // namespace OV4
