// FrameImage: an RGBA picture of a drawn frame, top row first, as read back from the GL renderer.
//
// Tests inspect regions of it and the executable writes it as a PNG. A plain value; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

class FrameImage {
public:
    /// One pixel, 8 bits a channel.
    struct Pixel {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };

    FrameImage() = default;
    /// `rgba` holds width * height * 4 bytes, top row first.
    FrameImage(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }

    /// The pixel at column x, row y counted from the top; (0, 0, 0, 0) outside the image.
    Pixel pixel(int x, int y) const;
    /// The pixel at a point in GL orientation (y counted from the bottom row).
    Pixel pixelFromBottom(int x, int y) const { return pixel(x, height_ - 1 - y); }

    /// Writes an 8-bit RGBA PNG; throws std::runtime_error naming the file on failure.
    void savePng(const std::string& path) const;
    /// Reads an 8-bit RGB or RGBA PNG; throws std::runtime_error naming the file on failure.
    static FrameImage loadPng(const std::string& path);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgba_;
};

}  // namespace fw
