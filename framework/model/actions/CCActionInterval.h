// CCActionInterval: a finite action spread over its duration.
//
// The tick on which the action first steps is its time zero, because the frame's time partly
// passed before the action was run; each further tick adds its dt. update() receives
// elapsed / duration clamped to 0..1; a zero duration completes on the first tick.
#pragma once

#include "framework/model/actions/CCFiniteTimeAction.h"

namespace fw {

class CCActionInterval : public CCFiniteTimeAction {
public:
    bool initWithDuration(float duration);

    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void step(float dt) override;
    float getElapsed() const { return float(m_elapsed); }

protected:
    double m_elapsed = 0.0;
    bool m_bFirstTick = true;
};

}  // namespace fw
