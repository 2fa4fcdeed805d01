/*
 * Interpolates the two scale axes separately and linearly, from the values read in startWithTarget
 * to those given at creation. startWithTarget must therefore run before update.
 */
#include "framework/model/actions/CCScaleTo.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {

CCScaleTo* CCScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

CCScaleTo* CCScaleTo::create(float duration, float scaleX, float scaleY) {
    return ccCreate<CCScaleTo>(
        [&](CCScaleTo* action) { return action->initWithDuration(duration, scaleX, scaleY); });
}

bool CCScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
    CCActionInterval::initWithDuration(duration);
    m_endX = scaleX;
    m_endY = scaleY;
    return true;
}

void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void CCScaleTo::update(float time) {
    if (!m_pTarget) return;
    // From 1 to 3 at time 0.25 gives 1 + 2 * 0.25 = 1.5. At time 1 the start value cancels out.
    m_pTarget->setScaleX(m_startX + (m_endX - m_startX) * time);
    m_pTarget->setScaleY(m_startY + (m_endY - m_startY) * time);
}

}  // namespace fw
