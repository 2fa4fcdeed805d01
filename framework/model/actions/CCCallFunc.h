// CCCallFunc: an instant action that calls a member function of a target object once.
//
// The object is retained until the action is destroyed, so a callback target removed meanwhile
// stays valid. A CCCallFunc at the end of a sequence runs while the sequence is still running.
#pragma once

#include "framework/model/actions/CCActionInstant.h"

namespace fw {

class CCCallFunc : public CCActionInstant {
public:
    ~CCCallFunc() override;
    static CCCallFunc* create(CCObject* selectorTarget, SEL_CallFunc selector);
    bool initWithTarget(CCObject* selectorTarget);

    /// Calls the function.
    virtual void execute();
    void update(float time) override;

protected:
    CCObject* m_pSelectorTarget = nullptr;
    SEL_CallFunc m_pCallFunc = nullptr;
};

}  // namespace fw
