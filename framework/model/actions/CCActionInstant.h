// CCActionInstant: an action that completes on its first tick.
#pragma once

#include "framework/model/actions/CCFiniteTimeAction.h"

namespace fw {

class CCActionInstant : public CCFiniteTimeAction {
public:
    bool isDone() override { return true; }
    void step(float dt) override;
};

}  // namespace fw
