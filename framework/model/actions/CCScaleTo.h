// CCScaleTo: scales the target from its scale at the start to a given one.
#pragma once

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* create(float duration, float scale);
    static CCScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);

    void startWithTarget(CCNode* target) override;
    void update(float time) override;

private:
    float m_endX = 1.f, m_endY = 1.f;
    float m_startX = 1.f, m_startY = 1.f;
};

}  // namespace fw
