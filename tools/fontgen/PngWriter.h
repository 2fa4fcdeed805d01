// PNG output of the fontgen tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

/// Writes RGBA rows (top row first) as an 8-bit RGBA PNG. Throws std::runtime_error naming the file.
void writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace fontgen
