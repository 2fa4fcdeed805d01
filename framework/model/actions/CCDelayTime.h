// CCDelayTime: an action that does nothing for its duration (a pause inside a sequence).
#pragma once

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* create(float duration);
    void update(float time) override { CC_UNUSED_PARAM(time); }
};

}  // namespace fw
