// CCImage: a decoded picture in CPU memory, 8-bit RGBA rows from the top, straight alpha.
//
// Decodes PNG (grey, grey+alpha, palette, RGB, RGBA; 16-bit channels are reduced to 8). Input is
// untrusted: a damaged or truncated file fails cleanly. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/model/base/CCObject.h"

namespace fw {

class CCImage : public CCObject {
public:
    CCImage() = default;

    /// Decodes a PNG from memory; false (and an empty image) when the bytes are not a valid PNG.
    bool initWithImageData(const void* data, size_t length);
    /// Reads and decodes a PNG file by full path; false when it cannot be read or decoded.
    bool initWithImageFile(const std::string& fullPath);
    /// Takes RGBA pixels (width * height * 4 bytes) as they are.
    bool initWithRGBA(std::vector<uint8_t> pixels, int width, int height);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /// True when the source had an alpha channel (or transparency), false for opaque formats.
    bool hasAlpha() const { return m_hasAlpha; }
    const std::vector<uint8_t>& getData() const { return m_pixels; }

    /// Writes the image as an RGBA PNG; false on an I/O failure.
    bool saveToFile(const std::string& fullPath) const;

private:
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
};

}  // namespace fw
