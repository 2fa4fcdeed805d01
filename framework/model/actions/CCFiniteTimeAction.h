// CCFiniteTimeAction: an action with a duration in seconds (0 for instant ones).
#pragma once

#include "framework/model/actions/CCAction.h"

namespace fw {

class CCFiniteTimeAction : public CCAction {
public:
    float getDuration() const { return m_fDuration; }

protected:
    float m_fDuration = 0.f;
};

}  // namespace fw
