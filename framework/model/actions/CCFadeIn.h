// CCFadeIn: raises the target's opacity from 0 to 255 over the duration (targets that are not CCRGBAProtocol
// are left alone).
#pragma once

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCFadeIn : public CCActionInterval {
public:
    static CCFadeIn* create(float duration);
    void update(float time) override;
};

}  // namespace fw
