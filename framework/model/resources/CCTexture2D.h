// CCTexture2D: an image ready to draw, its pixels kept in CPU memory.
//
// Pixels are RGBA8 with premultiplied alpha (the default blend is ONE / ONE_MINUS_SRC_ALPHA), rows
// from the top. Sizes are known without GL; only the GL backend uploads the pixels, keyed by the
// texture's address and re-uploading when getContentVersion() changes. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccTypes.h"

namespace fw {

class CCImage;

class CCTexture2D : public CCObject {
public:
    CCTexture2D() = default;
    ~CCTexture2D() override;

    // --- Creation ---
    /// Premultiplies the image's pixels; false for an empty image.
    bool initWithImage(CCImage* image);
    /// Takes RGBA pixels with straight alpha and premultiplies them.
    bool initWithStraightRGBA(const std::vector<uint8_t>& pixels, int width, int height);
    /// Takes RGBA pixels already premultiplied, without copying them (a label's text, rendered anew
    /// after every key of a long entry).
    bool initWithPremultipliedRGBA(std::vector<uint8_t>&& pixels, int width, int height);

    // --- Size ---
    unsigned int getPixelsWide() const { return static_cast<unsigned int>(m_width); }
    unsigned int getPixelsHigh() const { return static_cast<unsigned int>(m_height); }
    /// Size in points: pixels divided by the director's content scale factor.
    CCSize getContentSize() const;

    // --- Pixels, for the backend ---
    /// width * height * 4 bytes, premultiplied RGBA, top row first.
    const std::vector<uint8_t>& getData() const { return m_pixels; }
    /// Changes whenever the pixels are replaced.
    unsigned int getContentVersion() const { return m_version; }
    /// A number unique to this texture (the object's id).
    unsigned int getName() const { return getID(); }

    // --- Sampling ---
    void setTexParameters(const ccTexParams& params) { m_params = params; }
    void setTexParameters(const ccTexParams* params) { m_params = *params; }
    const ccTexParams& getTexParameters() const { return m_params; }

private:
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    unsigned int m_version = 0;
    ccTexParams m_params;
};

}  // namespace fw
