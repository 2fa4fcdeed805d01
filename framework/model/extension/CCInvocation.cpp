/*
 * Stores a target with one of its member functions and an event mask, so that one call can fire
 * the handler later.
 */
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCInvocation.h"

namespace fw {
namespace extension {

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action,
                                   CCControlEvent controlEvent) {
    return ccCreate<CCInvocation>(ccConstructed{}, target, action, controlEvent);
}

CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
    : m_target(target), m_action(action), m_controlEvent(controlEvent) {}

void CCInvocation::invoke(CCObject* sender) {
    // Without a target or an action, the call does nothing.
    if (m_target && m_action) (m_target->*m_action)(sender, m_controlEvent);
}

}  // namespace extension
}  // namespace fw
