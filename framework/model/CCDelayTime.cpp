/*
 * Builds an autoreleased delay action whose length is set through initWithDuration.
 */
#include "CCDelayTime.h"

namespace fw {

CCDelayTime* CCDelayTime::create(float duration) {
    CCDelayTime* action = new CCDelayTime();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

}  // namespace fw
