/*
 * Sets up the pause through the inherited initWithDuration; update leaves the target untouched.
 */
#include "framework/model/actions/CCDelayTime.h"

#include "framework/model/base/ccCreate.h"

namespace fw {

CCDelayTime* CCDelayTime::create(float duration) {
    return ccCreate<CCDelayTime>([&](CCDelayTime* action) { return action->initWithDuration(duration); });
}

}  // namespace fw
