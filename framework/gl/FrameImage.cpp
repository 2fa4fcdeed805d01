/*
 * Holds a frame's pixels and moves them to and from PNG files through libpng. The constructor ties
 * the buffer's size to width and height, and pixel() and savePng() index the buffer relying on
 * that. Writing uses libpng's row interface, which fails by longjmp, while reading uses its
 * simplified interface, which fails by return value.
 */
#include "framework/gl/FrameImage.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fw {

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

}  // namespace

FrameImage::FrameImage(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    // Tests the member because the parameter has already been moved from. Negative sizes are
    // refused first, as the casts would wrap them to huge values. A 2 x 3 image needs 24 bytes.
    if (width < 0 || height < 0 || rgba_.size() != size_t(width) * size_t(height) * 4)
        throw std::invalid_argument("FrameImage: pixel data does not match its size");
}

FrameImage::Pixel FrameImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Pixel{};
    // In an image 4 pixels wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &rgba_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
}

void FrameImage::savePng(const std::string& path) const {
    if (empty()) throw std::runtime_error("no frame to write to " + path);
    File file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start for " + path);
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(&rgba_[size_t(y) * size_t(width_) * 4]);
    // libpng reports failures by longjmp; everything it could skip was made before this point.
    if (setjmp(png_jmpbuf(png))) {
        // The throw unwinds normally from here, so rows is freed and the file closed; only
        // libpng's own structures need explicit release.
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

FrameImage FrameImage::loadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path);
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. It also makes
    // libpng convert other layouts, giving opaque alpha to files that have none.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("cannot decode " + path);
    }
    return FrameImage(int(image.width), int(image.height), std::move(rgba));
}

}  // namespace fw
