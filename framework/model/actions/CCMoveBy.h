// CCMoveBy: moves the target by a distance over the duration, from where it is at the start.
#pragma once

#include "framework/model/actions/CCActionInterval.h"
#include "framework/model/base/CCGeometry.h"

namespace fw {

class CCMoveBy : public CCActionInterval {
public:
    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);
    bool initWithDuration(float duration, const CCPoint& deltaPosition);

    void startWithTarget(CCNode* target) override;
    void update(float time) override;

private:
    CCPoint m_delta;
    CCPoint m_start;
};

}  // namespace fw
