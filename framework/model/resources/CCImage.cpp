/*
 * Converts between PNG data and RGBA pixels through libpng's simplified API. Decoding takes two
 * steps, header first and pixels second, so the claimed size is checked before the pixel buffer is
 * allocated; the decoded picture is stored only once both have succeeded.
 */
#include "framework/model/resources/CCImage.h"

#include <png.h>

#include <cstring>

#include "framework/model/resources/CCFileUtils.h"

namespace fw {

namespace {
// 16777216 pixels, 64 MiB as RGBA: 8192 x 2048 just fits, 8192 x 4096 does not.
constexpr size_t kMaxPixels = size_t(4096) * 4096;
}  // namespace

bool CCImage::initWithImageData(const void* data, size_t length) {
    m_pixels.clear();
    m_width = m_height = 0;
    m_hasAlpha = false;
    if (!data || length == 0) return false;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) return false;
    // Must be read before format is overwritten with the RGBA request, which has the alpha flag
    // whatever the source was.
    const bool sourceAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // A damaged header can claim any size; refuse more than any image of the program needs.
    const size_t bytes = PNG_IMAGE_SIZE(image);
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192 ||
        size_t(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> pixels(bytes);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    m_pixels = std::move(pixels);
    m_width = int(image.width);
    m_height = int(image.height);
    m_hasAlpha = sourceAlpha;
    return true;
}

bool CCImage::initWithImageFile(const std::string& fullPath) {
    std::vector<unsigned char> bytes;
    if (!CCFileUtils::sharedFileUtils()->readFile(fullPath, bytes)) return false;
    return initWithImageData(bytes.data(), bytes.size());
}

bool CCImage::initWithRGBA(std::vector<uint8_t> pixels, int width, int height) {
    // A buffer of the wrong size is refused before any member changes, so the earlier picture
    // stays, unlike a failed decode, which leaves the image empty.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) return false;
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_hasAlpha = true;
    return true;
}

bool CCImage::saveToFile(const std::string& fullPath) const {
    if (m_pixels.empty()) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(m_width);
    image.height = png_uint_32(m_height);
    image.format = PNG_FORMAT_RGBA;
    // Row stride 0 tells libpng that the rows are packed without padding, as m_pixels holds them.
    return png_image_write_to_file(&image, fullPath.c_str(), 0, m_pixels.data(), 0, nullptr) != 0;
}

}  // namespace fw
