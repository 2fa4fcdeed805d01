/*
 * Calls a stored member function on a retained object when the action is updated, whatever the
 * progress value is.
 */
#include "framework/model/actions/CCCallFunc.h"

#include "framework/model/base/ccCreate.h"

namespace fw {

CCCallFunc::~CCCallFunc() {
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* selectorTarget, SEL_CallFunc selector) {
    return ccCreate<CCCallFunc>([&](CCCallFunc* action) {
        action->m_pCallFunc = selector;
        return action->initWithTarget(selectorTarget);
    });
}

bool CCCallFunc::initWithTarget(CCObject* selectorTarget) {
    // Retaining first matters when the same object is set again.
    CC_SAFE_RETAIN(selectorTarget);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = selectorTarget;
    return true;
}

void CCCallFunc::execute() {
    // A missing object or function makes this a no-op.
    if (m_pSelectorTarget && m_pCallFunc) (m_pSelectorTarget->*m_pCallFunc)();
}

void CCCallFunc::update(float time) {
    CC_UNUSED_PARAM(time);
    execute();
}

}  // namespace fw
