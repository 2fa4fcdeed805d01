/*
 * Holds a texture's pixels premultiplied and counts each replacement, so a backend can tell when
 * its copy is out of date. Straight pixels are copied and multiplied, while premultiplied ones are
 * moved in from the caller's buffer. Input whose size does not match leaves the earlier pixels and
 * version as they were.
 */
#include "framework/model/resources/CCTexture2D.h"

#include <utility>

#include "framework/model/resources/CCImage.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/render/Renderer.h"

namespace fw {

CCTexture2D::~CCTexture2D() {
    // A later texture may get this address, so what is kept under it must be dropped now.
    Renderer::notifyTextureDestroyed(this);
}

bool CCTexture2D::initWithImage(CCImage* image) {
    if (!image || image->getData().empty()) return false;
    return initWithStraightRGBA(image->getData(), image->getWidth(), image->getHeight());
}

bool CCTexture2D::initWithStraightRGBA(const std::vector<uint8_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) return false;
    m_pixels = pixels;
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        const unsigned a = m_pixels[i + 3];
        // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
        // division would give 100.
        for (size_t c = 0; c < 3; ++c) m_pixels[i + c] = uint8_t((m_pixels[i + c] * a + 127) / 255);
    }
    m_width = width;
    m_height = height;
    ++m_version;
    return true;
}

bool CCTexture2D::initWithPremultipliedRGBA(std::vector<uint8_t>&& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) return false;
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    ++m_version;
    return true;
}

CCSize CCTexture2D::getContentSize() const {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCSize(float(m_width) / scale, float(m_height) / scale);
}

}  // namespace fw
