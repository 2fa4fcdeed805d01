#include "CCFadeIn.h"

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace fw {

CCFadeIn* CCFadeIn::create(float duration) {
    CCFadeIn* action = new CCFadeIn();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

void CCFadeIn::update(float time) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        rgba->setOpacity(static_cast<uint8_t>(time * 255.f));
}

}  // namespace fw
