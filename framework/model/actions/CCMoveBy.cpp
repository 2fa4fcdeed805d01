/*
 * Places the target on the straight line between its starting position and that position plus the
 * distance.
 */
#include "framework/model/actions/CCMoveBy.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    return ccCreate<CCMoveBy>(
        [&](CCMoveBy* action) { return action->initWithDuration(duration, deltaPosition); });
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    CCActionInterval::initWithDuration(duration);
    m_delta = deltaPosition;
    return true;
}

void CCMoveBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void CCMoveBy::update(float time) {
    // Computed from the stored start, so position changes made elsewhere during the move are
    // overwritten. Start x 10 and distance 40 give 20 at time 0.25.
    if (m_pTarget) m_pTarget->setPosition(m_start + m_delta * time);
}

}  // namespace fw
