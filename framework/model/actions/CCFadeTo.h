// CCFadeTo: moves the target's opacity from its value at the start to a given one.
#pragma once

#include <cstdint>

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCFadeTo : public CCActionInterval {
public:
    static CCFadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);

    void startWithTarget(CCNode* target) override;
    void update(float time) override;

private:
    uint8_t m_toOpacity = 0;
    uint8_t m_fromOpacity = 0;
};

}  // namespace fw
