/*
 * Maps progress straight to opacity, whatever value the target had before.
 */
#include "framework/model/actions/CCFadeIn.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAProtocol.h"

namespace fw {

CCFadeIn* CCFadeIn::create(float duration) {
    return ccCreate<CCFadeIn>([&](CCFadeIn* action) { return action->initWithDuration(duration); });
}

void CCFadeIn::update(float time) {
    // The cast truncates: time 0.5 gives 127.5, which is set as 127.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        rgba->setOpacity(static_cast<uint8_t>(time * 255.f));
}

}  // namespace fw
