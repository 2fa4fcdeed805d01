/*
 * Builds a frame list with a running total of delay units. Both ways of adding end in
 * addSpriteFrame, which keeps list and total in step: three frames added make 3 units.
 */
#include "CCAnimation.h"

#include "CCAnimationFrame.h"
#include "CCArray.h"
#include "CCSpriteFrame.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "ccCreate.h"

namespace fw {

CCAnimation::CCAnimation() : m_pFrames(new CCArray()) {}

CCAnimation::~CCAnimation() {
    m_pFrames->release();
}

CCAnimation* CCAnimation::create() {
    return ccCreate<CCAnimation>(ccConstructed{});
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    CCAnimationFrame* entry = new CCAnimationFrame();
    entry->initWithSpriteFrame(frame, 1.f);
    m_pFrames->addObject(entry);
    // The array has retained the entry, so dropping the creating reference leaves the array as its
    // owner.
    entry->release();
    m_fTotalDelayUnits += 1.f;
}

void CCAnimation::addSpriteFrameWithFileName(const char* fileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    // An image that yields no texture adds no frame.
    if (!texture) return;
    CCSize size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0.f, 0.f, size.width, size.height)));
}

}  // namespace fw
