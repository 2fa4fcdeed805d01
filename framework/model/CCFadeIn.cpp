/*
 * Raises the target's opacity from 0 to 255 with progress; targets without CCRGBAProtocol are left
 * alone.
 */
#include "CCFadeIn.h"

#include "CCNode.h"
#include "CCRGBAProtocol.h"
#include "ccCreate.h"

namespace fw {

CCFadeIn* CCFadeIn::create(float duration) {
    return ccCreate<CCFadeIn>([&](CCFadeIn* action) { return action->initWithDuration(duration); });
}

void CCFadeIn::update(float time) {
    // The cast truncates: time 0.5 gives 127.5, stored as 127.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        rgba->setOpacity(static_cast<uint8_t>(time * 255.f));
}

}  // namespace fw
