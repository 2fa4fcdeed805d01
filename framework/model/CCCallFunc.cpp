/*
 * Calls a member function on a target object when the action is executed or updated. The target is
 * retained from initWithTarget until it is replaced or the action is destroyed.
 */
#include "CCCallFunc.h"

namespace fw {

CCCallFunc::~CCCallFunc() {
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* selectorTarget, SEL_CallFunc selector) {
    CCCallFunc* action = new CCCallFunc();
    action->initWithTarget(selectorTarget);
    action->m_pCallFunc = selector;
    action->autorelease();
    return action;
}

bool CCCallFunc::initWithTarget(CCObject* selectorTarget) {
    // Retaining before releasing keeps the object alive when the new target is the one already
    // held.
    CC_SAFE_RETAIN(selectorTarget);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = selectorTarget;
    return true;
}

void CCCallFunc::execute() {
    if (m_pSelectorTarget && m_pCallFunc) (m_pSelectorTarget->*m_pCallFunc)();
}

void CCCallFunc::update(float time) {
    CC_UNUSED_PARAM(time);
    execute();
}

}  // namespace fw
