/*
 * Writes an in-memory RGBA image to a PNG file through libpng, turning each failure it detects
 * into an exception that names the path.
 */
#include "tools/fontgen/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fontgen {

void writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The exact size check keeps the row pointers below inside the buffer.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        throw std::runtime_error("bad image size for " + path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot create " + path);

    // With no handlers given, libpng's default error handler prints a message and jumps to the
    // setjmp point, which therefore has to be set before the first call that can fail on output.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start for " + path);
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The pointers refer straight into the caller's pixels, without a copy. The cast only
    // satisfies libpng's signature, as writing an image reads the rows.
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(&rgba[size_t(y) * size_t(width) * 4]);
    // libpng reports failures by longjmp; nothing with a destructor lives between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    // A null info pointer means no further metadata chunks follow the image data.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace fontgen
