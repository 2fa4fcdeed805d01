/*
 * Lowers the target's opacity from 255 to 0 with progress; targets without CCRGBAProtocol are left
 * alone.
 */
#include "CCFadeOut.h"

#include "CCNode.h"
#include "CCRGBAProtocol.h"
#include "ccCreate.h"

namespace fw {

CCFadeOut* CCFadeOut::create(float duration) {
    return ccCreate<CCFadeOut>([&](CCFadeOut* action) { return action->initWithDuration(duration); });
}

void CCFadeOut::update(float time) {
    // The cast truncates: time 0.25 gives 191.25, stored as 191.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        rgba->setOpacity(static_cast<uint8_t>((1.f - time) * 255.f));
}

}  // namespace fw
