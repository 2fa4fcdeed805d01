/*
 * Interpolates opacity linearly from the value read in startWithTarget to the one given at
 * creation. startWithTarget must run before update, which works from that stored start, so
 * truncation does not build up over the ticks.
 */
#include "framework/model/actions/CCFadeTo.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAProtocol.h"

namespace fw {

CCFadeTo* CCFadeTo::create(float duration, uint8_t opacity) {
    return ccCreate<CCFadeTo>([&](CCFadeTo* action) { return action->initWithDuration(duration, opacity); });
}

bool CCFadeTo::initWithDuration(float duration, uint8_t opacity) {
    CCActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

void CCFadeTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(target)) m_fromOpacity = rgba->getOpacity();
}

void CCFadeTo::update(float time) {
    // The difference may be negative: from 200 to 100 at time 0.5 gives 200 - 50 = 150.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        rgba->setOpacity(
            static_cast<uint8_t>(m_fromOpacity + (float(m_toOpacity) - float(m_fromOpacity)) * time));
}

}  // namespace fw
