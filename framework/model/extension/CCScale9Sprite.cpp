/*
 * Turns an image rectangle and its centre cell into at most nine textured quads that fill the
 * node's content size. The init methods lead to initWithTexture(), which retains the texture and
 * sets the rectangle, insets and sizes. The pieces are not cached: draw() has fillQuads() work
 * them out from the current state, so a new content size or new insets show at the next draw.
 * getQuads() runs the same routine for callers that want the pieces themselves.
 */
#include "framework/model/extension/CCScale9Sprite.h"

#include <algorithm>

#include "framework/model/base/ccCreate.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/render/Renderer.h"

namespace fw {
namespace extension {

namespace {

/// Edges of the three cells along one axis of the node: caps keep their length while they fit,
/// else both shrink in proportion and the middle cell has no length.
void fitAxis(float length, float lowCap, float highCap, float edges[4]) {
    length = std::max(length, 0.f);
    edges[0] = 0.f;
    edges[3] = length;
    const float caps = lowCap + highCap;
    if (caps <= length) {
        // Length 100 with caps 20 and 30 gives the edges 0, 20, 70, 100.
        edges[1] = lowCap;
        edges[2] = length - highCap;
    } else {
        // Length 30 with caps 20 and 40 gives 0, 10, 10, 30: both caps are halved and the middle
        // cell is empty.
        edges[1] = edges[2] = caps > 0.f ? lowCap * length / caps : 0.f;
    }
}

}  // namespace

CCScale9Sprite::CCScale9Sprite() {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScale9Sprite::~CCScale9Sprite() {
    CC_SAFE_RELEASE(m_pTexture);
}

// --- Creation ---

CCScale9Sprite* CCScale9Sprite::create() {
    return ccCreate<CCScale9Sprite>();
}

CCScale9Sprite* CCScale9Sprite::create(const char* file) {
    return ccCreate<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, const CCRect& rect, const CCRect& capInsets) {
    return ccCreate<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

bool CCScale9Sprite::init() {
    return initWithTexture(nullptr, CCRectZero, CCRectZero);
}

bool CCScale9Sprite::initWithFile(const char* file) {
    return initWithFile(file, CCRectZero, CCRectZero);
}

bool CCScale9Sprite::initWithFile(const char* file, const CCRect& rect, const CCRect& capInsets) {
    CCTexture2D* texture = file ? CCTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    // A null file name or a failed load returns here, before initWithTexture() can replace a
    // texture already held.
    return texture && initWithTexture(texture, rect, capInsets);
}

bool CCScale9Sprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, const CCRect& capInsets) {
    if (!CCNodeRGBA::init()) return false;
    // Retaining before releasing keeps the texture alive when the same one is set again and this
    // node holds its last reference.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    m_imageRect = rect;
    if (texture && rect.equals(CCRectZero))
        m_imageRect = CCRect(0.f, 0.f, texture->getContentSize().width, texture->getContentSize().height);
    m_capInsets = capInsets;
    m_originalSize = m_imageRect.size;
    m_preferredSize = m_originalSize;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(m_originalSize);
    setNeedsRedraw();
    return true;
}

// --- Size ---

void CCScale9Sprite::setPreferredSize(const CCSize& size) {
    setContentSize(size);
    // A later setContentSize() changes the drawn size but not this remembered one.
    m_preferredSize = size;
}

void CCScale9Sprite::setCapInsets(const CCRect& capInsets) {
    m_capInsets = capInsets;
    setNeedsRedraw();
}

// --- Drawing ---

std::vector<ccV2F_C4B_T2F_Quad> CCScale9Sprite::getQuads() {
    ccV2F_C4B_T2F_Quad quads[9];
    return std::vector<ccV2F_C4B_T2F_Quad>(quads, quads + fillQuads(quads));
}

size_t CCScale9Sprite::fillQuads(ccV2F_C4B_T2F_Quad quads[9]) {
    size_t count = 0;
    if (!m_pTexture) return count;
    const CCSize textureSize = m_pTexture->getContentSize();
    // The sizes are divisors for the texture coordinates below, so an empty texture yields no
    // pieces.
    if (textureSize.width <= 0.f || textureSize.height <= 0.f) return count;

    // The centre cell in image-rectangle points (y down), cut to the rectangle.
    const float w = m_imageRect.size.width, h = m_imageRect.size.height;
    CCRect centre = m_capInsets;
    // For a 30 x 30 image the default centre is (10, 10, 10, 10), which leaves caps of 10 on all
    // sides.
    if (centre.equals(CCRectZero)) centre = CCRect(w / 3.f, h / 3.f, w / 3.f, h / 3.f);
    const float cx0 = std::clamp(centre.getMinX(), 0.f, w);
    // Clamping from cx0 upwards keeps the centre's width from going negative. With w = 30 and
    // insets from 20 to 45, cx0 is 20, cx1 is 30 and the right cap is 0.
    const float cx1 = std::clamp(centre.getMaxX(), cx0, w);
    const float cy0 = std::clamp(centre.getMinY(), 0.f, h);
    const float cy1 = std::clamp(centre.getMaxY(), cy0, h);
    const float left = cx0, right = w - cx1, top = cy0, bottom = h - cy1;

    // Texture coordinates of the grid lines: u left to right, v top to bottom.
    const float ox = m_imageRect.getMinX(), oy = m_imageRect.getMinY();
    const float u[4] = {ox / textureSize.width, (ox + cx0) / textureSize.width,
                        (ox + cx1) / textureSize.width, (ox + w) / textureSize.width};
    const float v[4] = {oy / textureSize.height, (oy + cy0) / textureSize.height,
                        (oy + cy1) / textureSize.height, (oy + h) / textureSize.height};
    // Node grid lines: x left to right, y bottom to top.
    float x[4], y[4];
    fitAxis(m_obContentSize.width, left, right, x);
    // The bottom cap goes first because node y runs upwards, while the insets are measured down
    // from the image's top.
    fitAxis(m_obContentSize.height, bottom, top, y);

    const ccColor4B color = m_rgba.vertexColor(m_bOpacityModifyRGB);

    for (int row = 0; row < 3; ++row) {
        // Node row 0 is the bottom of the image, whose texture rows come last.
        const float vBottom = v[3 - row], vTop = v[2 - row];
        for (int col = 0; col < 3; ++col) {
            // Cells without area are left out, so the count can be below nine and entries of quads
            // from the count on stay unwritten.
            if (x[col + 1] <= x[col] || y[row + 1] <= y[row]) continue;
            ccV2F_C4B_T2F_Quad q;
            q.bl = ccV2F_C4B_T2F{{x[col], y[row]}, color, {u[col], vBottom}};
            q.br = ccV2F_C4B_T2F{{x[col + 1], y[row]}, color, {u[col + 1], vBottom}};
            q.tl = ccV2F_C4B_T2F{{x[col], y[row + 1]}, color, {u[col], vTop}};
            q.tr = ccV2F_C4B_T2F{{x[col + 1], y[row + 1]}, color, {u[col + 1], vTop}};
            quads[count++] = q;
        }
    }
    return count;
}

void CCScale9Sprite::draw() {
    ccV2F_C4B_T2F_Quad quads[9];
    const size_t count = fillQuads(quads);
    if (count > 0) Renderer::current()->drawQuads(m_pTexture, quads, count, m_sBlendFunc);
}

}  // namespace extension
}  // namespace fw
