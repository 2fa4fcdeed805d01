#include "core/streams/KivMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace OV4 {

KivMemoryStream::KivMemoryStream(unsigned int capacity) {
    _bytes.reserve(capacity);
}

void KivMemoryStream::read(void* buffer, unsigned int count) {
    size_t available = _readPosition < _bytes.size() ? _bytes.size() - _readPosition : 0;
    unsigned int n = static_cast<unsigned int>(std::min<size_t>(count, available));
    if (n > 0) std::memcpy(buffer, _bytes.data() + _readPosition, n);
    _readPosition += n;
    _readCounter += n;
    if (n < count) throw KivStreamReadException(static_cast<int>(_readPosition));
}

void KivMemoryStream::write(void const* buffer, unsigned int count) {
    if (count == 0) return;
    auto const* bytes = static_cast<unsigned char const*>(buffer);
    _bytes.insert(_bytes.end(), bytes, bytes + count);
    _writeCounter += count;
}

void KivMemoryStream::discard(unsigned int count) {
    // Saturate: a position that wrapped round would read old bytes again instead of failing.
    unsigned long long position = static_cast<unsigned long long>(_readPosition) + count;
    _readPosition = static_cast<unsigned int>(
        std::min<unsigned long long>(position, std::numeric_limits<unsigned int>::max()));
    _readCounter += count;
}

void KivMemoryStream::checkReadable(unsigned long long count) {
    size_t available = _readPosition < _bytes.size() ? _bytes.size() - _readPosition : 0;
    if (count > available) throw KivStreamReadException(static_cast<int>(_readPosition));
}

void KivMemoryStream::clear() {
    _bytes.clear();
    _readPosition = 0;
}

void KivMemoryStream::serialize(KivStream& out) const {
    out.write(_bytes.data(), getSize());
}

void KivMemoryStream::deserialize(KivStream& in, unsigned int count) {
    clear();
    in.checkReadable(count);
    _bytes.reserve(std::min(count, 64u * 1024u));  // a socket cannot vouch for the count
    for (unsigned int i = 0; i < count; ++i) _bytes.push_back(in.readKivUByte());
}

}  // namespace OV4
