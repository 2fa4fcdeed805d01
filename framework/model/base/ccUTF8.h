// UTF-8 decoding for the labels: text bytes to code points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

/// The code points of UTF-8 text; a malformed or truncated sequence yields U+FFFD per bad byte.
std::vector<uint32_t> ccUTF8ToCodePoints(const std::string& text);

}  // namespace fw
