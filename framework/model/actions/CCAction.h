// CCAction: something that changes a node over time, stepped by the CCActionManager.
//
// The manager calls startWithTarget() when the action is run, step(dt) every tick, and stop() when
// isDone() turns true or the action is removed. Actions are single-use: run each instance once.
#pragma once

#include "framework/model/base/CCObject.h"

namespace fw {

class CCAction : public CCObject {
public:
    CCAction() = default;

    virtual bool isDone() { return true; }
    virtual void startWithTarget(CCNode* target);
    /// Leaves the action; the target is no longer touched.
    virtual void stop();
    /// One tick of dt seconds.
    virtual void step(float dt);
    /// Sets the action's progress, 0 at the start and 1 at the end.
    virtual void update(float time);

    CCNode* getTarget() { return m_pTarget; }
    CCNode* getOriginalTarget() { return m_pOriginalTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }

protected:
    CCNode* m_pOriginalTarget = nullptr;
    CCNode* m_pTarget = nullptr;
    int m_nTag = -1;
};

}  // namespace fw
