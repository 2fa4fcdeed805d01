// Test helper: a memory stream filled with given bytes.
#pragma once

#include <vector>

#include "KivMemoryStream.h"

namespace rz4test {

/// Writes `bytes` into `stream` as they are.
inline void putBytes(OV4::KivMemoryStream& stream, std::vector<unsigned char> const& bytes) {
    for (unsigned char b : bytes) stream.writeKivUByte(b);
}

}  // namespace rz4test
