// CCFadeOut: lowers the target's opacity from 255 to 0 over the duration (targets that are not CCRGBAProtocol
// are left alone).
#pragma once

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* create(float duration);
    void update(float time) override;
};

}  // namespace fw
