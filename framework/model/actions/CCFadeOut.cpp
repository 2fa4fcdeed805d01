/*
 * Maps progress to falling opacity, counting down from 255 whatever the target had before.
 */
#include "framework/model/actions/CCFadeOut.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAProtocol.h"

namespace fw {

CCFadeOut* CCFadeOut::create(float duration) {
    return ccCreate<CCFadeOut>([&](CCFadeOut* action) { return action->initWithDuration(duration); });
}

void CCFadeOut::update(float time) {
    // The cast truncates: time 0.25 gives 191.25, which is set as 191.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        rgba->setOpacity(static_cast<uint8_t>((1.f - time) * 255.f));
}

}  // namespace fw
