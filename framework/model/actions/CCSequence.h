// CCSequence: runs finite actions one after the other; its duration is the sum of theirs.
//
// Longer lists are built as nested pairs. When one tick crosses several boundaries, every
// action passed over is still completed (update(1), stop) in order, so callbacks are never skipped.
#pragma once

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCArray;

class CCSequence : public CCActionInterval {
public:
    ~CCSequence() override;
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    /// The actions up to the first nullptr.
    static CCSequence* create(CCFiniteTimeAction* action1, ...);
    static CCSequence* create(CCArray* actions);
    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float time) override;

private:
    CCFiniteTimeAction* m_pActions[2] = {nullptr, nullptr};
    float m_split = 0.f;
    int m_last = -1;
};

}  // namespace fw
