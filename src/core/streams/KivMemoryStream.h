// KivMemoryStream: a growable byte buffer that is written at its end and read from a read position.
//
// Objects are copied by writing them into one and reading them back; the block text parser builds
// its bytes in one. Reading does not remove bytes. Reading past the end throws
// KivStreamReadException with the offset reached ("Stream read error at offset N"), the bytes before
// it consumed. One thread at a time.
#pragma once

#include <vector>

#include "core/streams/KivStream.h"

namespace OV4 {

class KivMemoryStream : public KivStream {
public:
    /// Empty, with room for `capacity` bytes reserved.
    explicit KivMemoryStream(unsigned int capacity);
    ~KivMemoryStream() override = default;

    // --- Stream ---
    void read(void* buffer, unsigned int count) override;
    void write(void const* buffer, unsigned int count) override;
    /// Advances the read position without a check; a later read past the end throws.
    void discard(unsigned int count) override;
    void checkReadable(unsigned long long count) override;

    // --- Buffer ---
    /// Number of bytes held (read or not).
    unsigned int getSize() const { return static_cast<unsigned int>(_bytes.size()); }
    /// Every byte held.
    std::vector<unsigned char> const& getBytes() const { return _bytes; }
    /// Empties the bytes and rewinds; the counters stay.
    void clear();
    /// Writes every byte held to `out` in one write, without a length.
    void serialize(KivStream& out) const;
    /// Replaces the contents by the next `count` bytes of `in`.
    void deserialize(KivStream& in, unsigned int count);

protected:
    unsigned int _readPosition = 0;
    std::vector<unsigned char> _bytes;
};

}  // namespace OV4
