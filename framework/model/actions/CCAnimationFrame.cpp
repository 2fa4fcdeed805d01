/*
 * Ties a retained sprite frame to its delay.
 */
#include "framework/model/actions/CCAnimationFrame.h"

#include "framework/model/nodes/CCSpriteFrame.h"

namespace fw {

CCAnimationFrame::~CCAnimationFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* frame, float delayUnits) {
    // Retaining first keeps the frame alive if it is already the one held.
    CC_SAFE_RETAIN(frame);
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = frame;
    m_fDelayUnits = delayUnits;
    return true;
}

}  // namespace fw
