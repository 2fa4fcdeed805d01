/*
 * Moves a node by an offset relative to where it stood when the action started.
 */
#include "CCMoveBy.h"

#include "CCNode.h"

namespace fw {

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    CCMoveBy* action = new CCMoveBy();
    action->initWithDuration(duration, deltaPosition);
    action->autorelease();
    return action;
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    CCActionInterval::initWithDuration(duration);
    m_delta = deltaPosition;
    return true;
}

void CCMoveBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Read at start, not at creation, so the offset applies to the node's position at that moment;
    // target must not be null.
    m_start = target->getPosition();
}

void CCMoveBy::update(float time) {
    // Computed from the start, so steps add no drift: start x 10, delta 100, time 0.25 gives 35.
    if (m_pTarget) m_pTarget->setPosition(m_start + m_delta * time);
}

}  // namespace fw
