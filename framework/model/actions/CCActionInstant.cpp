/*
 * Applies the whole effect in one step by reporting full progress.
 */
#include "framework/model/actions/CCActionInstant.h"

namespace fw {

void CCActionInstant::step(float dt) {
    CC_UNUSED_PARAM(dt);
    update(1.f);
}

}  // namespace fw
