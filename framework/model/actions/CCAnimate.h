// CCAnimate: plays a CCAnimation on a sprite over the animation's duration times its loops.
#pragma once

#include <vector>

#include "framework/model/actions/CCActionInterval.h"

namespace fw {

class CCAnimation;
class CCSpriteFrame;

class CCAnimate : public CCActionInterval {
public:
    ~CCAnimate() override;
    static CCAnimate* create(CCAnimation* animation);
    bool initWithAnimation(CCAnimation* animation);

    /// Remembers the sprite's frame, to restore it on stop when the animation asks for that.
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float time) override;

private:
    CCAnimation* m_pAnimation = nullptr;
    CCSpriteFrame* m_pOrigFrame = nullptr;
    std::vector<float> m_splitTimes;  // start of each frame as a fraction of one loop
    int m_nNextFrame = 0;
    unsigned int m_uExecutedLoops = 0;
};

}  // namespace fw
