// CCInvocation: a control's registered handler: a target, its member function and the event.
#pragma once

#include "framework/model/base/CCObject.h"

namespace fw {
namespace extension {

using fw::SEL_CCControlHandler;
/// A bit mask of control events.
typedef unsigned int CCControlEvent;

class CCInvocation : public CCObject {
public:
    static CCInvocation* create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);
    CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);

    /// Calls the handler with the sender and this invocation's event.
    void invoke(CCObject* sender);
    CCObject* getTarget() { return m_target; }
    SEL_CCControlHandler getAction() { return m_action; }

private:
    CCObject* m_target;  // not retained: controls and their handlers' owners share one lifetime
    SEL_CCControlHandler m_action;
    CCControlEvent m_controlEvent;
};

}  // namespace extension
}  // namespace fw
