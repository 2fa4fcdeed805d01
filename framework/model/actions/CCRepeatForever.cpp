/*
 * Drives one retained inner action: step passes the time on to it and restarts it once it reports
 * done. startWithTarget must come before step, because it also starts the inner action.
 */
#include "framework/model/actions/CCRepeatForever.h"

#include "framework/model/base/ccCreate.h"

namespace fw {

CCRepeatForever::~CCRepeatForever() {
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* action) {
    return ccCreate<CCRepeatForever>([&](CCRepeatForever* repeat) { return repeat->initWithAction(action); });
}

bool CCRepeatForever::initWithAction(CCActionInterval* action) {
    assert(action);
    action->retain();
    m_pInnerAction = action;
    return true;
}

void CCRepeatForever::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void CCRepeatForever::stop() {
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeatForever::step(float dt) {
    m_pInnerAction->step(dt);
    if (m_pInnerAction->isDone()) {
        // Carry the overshoot into the next round so the rhythm does not drift.
        float overshoot = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        // Keeps a negative time out of the step below.
        if (overshoot < 0.f) overshoot = 0.f;
        m_pInnerAction->startWithTarget(m_pTarget);
        m_pInnerAction->step(0.f);
        // A 1 second action that reached 1.05 begins its next round with 0.05. If the overshoot
        // completes that round too, the restart waits for the next call.
        m_pInnerAction->step(overshoot);
    }
}

}  // namespace fw
