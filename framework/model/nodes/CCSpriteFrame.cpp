/*
 * Pairs a texture with a rectangle, holding one reference to the texture from setTexture, which
 * initWithTexture also goes through, until it is replaced or the frame is destroyed.
 */
#include "framework/model/nodes/CCSpriteFrame.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"

namespace fw {

CCSpriteFrame::~CCSpriteFrame() {
    CC_SAFE_RELEASE(m_pTexture);
}

CCSpriteFrame* CCSpriteFrame::create(const char* fileName, const CCRect& rect) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return ccCreate<CCSpriteFrame>(
        [&](CCSpriteFrame* frame) { return frame->initWithTexture(texture, rect); });
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    setTexture(texture);
    m_obRect = rect;
    return true;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) {
    // Retaining first keeps the texture alive when the one already held is set again and this
    // frame has its last reference.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

}  // namespace fw
