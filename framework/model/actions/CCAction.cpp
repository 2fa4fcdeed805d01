/*
 * Base behaviour for actions: remembers the target and ignores ticks and progress until a subclass
 * overrides them.
 */
#include "framework/model/actions/CCAction.h"

namespace fw {

void CCAction::startWithTarget(CCNode* target) {
    m_pOriginalTarget = m_pTarget = target;
}

void CCAction::stop() {
    // m_pOriginalTarget stays set, so getOriginalTarget still works after stopping.
    m_pTarget = nullptr;
}

void CCAction::step(float dt) {
    CC_UNUSED_PARAM(dt);
}

void CCAction::update(float time) {
    CC_UNUSED_PARAM(time);
}

}  // namespace fw
