// CCAnimationFrame: one frame of an animation and how many delay units it lasts.
#pragma once

#include "framework/model/base/CCObject.h"

namespace fw {

class CCSpriteFrame;

class CCAnimationFrame : public CCObject {
public:
    ~CCAnimationFrame() override;
    bool initWithSpriteFrame(CCSpriteFrame* frame, float delayUnits);

    CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    float getDelayUnits() const { return m_fDelayUnits; }

private:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
    float m_fDelayUnits = 1.f;
};

}  // namespace fw
