/*
 * Builds the frame list that CCAnimate plays. Each sprite frame is wrapped in an entry lasting one
 * delay unit, and the total of units grows along with the list, so getDuration needs no walk over
 * it.
 */
#include "framework/model/actions/CCAnimation.h"

#include "framework/model/actions/CCAnimationFrame.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCSpriteFrame.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"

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
    // The array holds its own reference, so the one from new is given up here.
    entry->release();
    // Three frames at 0.1 seconds per unit make a loop of 0.3 seconds.
    m_fTotalDelayUnits += 1.f;
}

void CCAnimation::addSpriteFrameWithFileName(const char* fileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) return;
    CCSize size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0.f, 0.f, size.width, size.height)));
}

}  // namespace fw
