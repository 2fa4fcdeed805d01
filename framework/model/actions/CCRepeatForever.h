// CCRepeatForever: restarts an interval action each time it completes; never done.
#pragma once

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCRepeatForever : public CCActionInterval {
public:
    ~CCRepeatForever() override;
    static CCRepeatForever* create(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action);

    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() override { return false; }

private:
    CCActionInterval* m_pInnerAction = nullptr;
};

}  // namespace fw
