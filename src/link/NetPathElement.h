// NetPathElement: one element of a state-variable path, packed into a 32-bit word.
//
// Bits 0-7 hold the element type, bits 8-23 the offset of the element's text in its path's text
// buffer and bits 24-31 the text's length. The word means nothing without the NetPath that owns the
// buffer. A value type; no lock.
#pragma once

#include <cstdint>

namespace Tarnhollow {

class NetPathElement {
public:
    enum NP_TYPE : unsigned char {
        NP_NODE = 0,
        NP_VD = 1,
        NP_OBJECT = 2,
        NP_SV = 3,
        NP_ATTRIBUTE = 4,
        NP_ABSENT = 255,
    };

    /// The longest element text and the end of the buffer the packing can address.
    static constexpr unsigned kMaxLength = 0xFF;
    static constexpr unsigned kMaxOffset = 0xFFFF;

    /// Absent, offset 0, length 0 (the word 255).
    NetPathElement() = default;
    /// Packs the three fields; callers keep offset and length within the limits above.
    NetPathElement(NP_TYPE type, unsigned offset, unsigned length)
        : _word(static_cast<uint32_t>(type) | (offset & kMaxOffset) << 8 | (length & kMaxLength) << 24) {}

    NP_TYPE getType() const { return static_cast<NP_TYPE>(_word & 0xFF); }
    unsigned getOffset() const { return (_word >> 8) & kMaxOffset; }
    unsigned getLength() const { return _word >> 24; }
    uint32_t getWord() const { return _word; }

    /// Turns the element absent with no text; the offset bits stay (they never matter then).
    void clear() { _word = (_word & 0x00FFFF00u) | NP_ABSENT; }

    /// The whole word.
    bool operator==(NetPathElement const& other) const { return _word == other._word; }
    bool operator!=(NetPathElement const& other) const { return _word != other._word; }
    /// Type, then offset, then length.
    bool operator<(NetPathElement const& other) const;

private:
    uint32_t _word = NP_ABSENT;
};

inline bool NetPathElement::operator<(NetPathElement const& other) const {
    if (getType() != other.getType()) return getType() < other.getType();
    if (getOffset() != other.getOffset()) return getOffset() < other.getOffset();
    return getLength() < other.getLength();
}

}  // namespace Tarnhollow
