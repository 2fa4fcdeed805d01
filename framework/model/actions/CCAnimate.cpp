/*
 * Turns the progress of an action into sprite frames. initWithAnimation works out where each frame
 * starts as a fraction of one loop, startWithTarget rewinds the frame cursor and the loop count,
 * and update moves the cursor over the frames whose start has been reached. The animation and the
 * saved original frame are both retained here until replaced or destroyed.
 */
#include "framework/model/actions/CCAnimate.h"

#include "framework/model/actions/CCAnimation.h"
#include "framework/model/actions/CCAnimationFrame.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/nodes/CCSpriteFrame.h"

namespace fw {

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
}

CCAnimate* CCAnimate::create(CCAnimation* animation) {
    return ccCreate<CCAnimate>([&](CCAnimate* action) { return action->initWithAnimation(animation); });
}

bool CCAnimate::initWithAnimation(CCAnimation* animation) {
    assert(animation);
    initWithDuration(animation->getDuration() * float(animation->getLoops()));
    // Retaining before releasing keeps the animation alive when the one already held is passed in
    // again.
    animation->retain();
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = animation;

    m_splitTimes.clear();
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0.f;
    CCObject* o = nullptr;
    CCARRAY_FOREACH(animation->getFrames(), o) {
        // Delays of 1, 1 and 2 units give starts of 0, 0.25 and 0.5.
        m_splitTimes.push_back(total > 0.f ? accumulated / total : 0.f);
        accumulated += static_cast<CCAnimationFrame*>(o)->getDelayUnits();
    }
    return true;
}

void CCAnimate::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    if (m_pAnimation->getRestoreOriginalFrame()) {
        if (auto* sprite = dynamic_cast<CCSprite*>(target)) {
            m_pOrigFrame = sprite->displayFrame();
            m_pOrigFrame->retain();
        }
    }
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop() {
    // Set only if the animation asked for restoring and the target was a sprite.
    if (m_pOrigFrame) {
        if (auto* sprite = dynamic_cast<CCSprite*>(m_pTarget)) sprite->setDisplayFrame(m_pOrigFrame);
    }
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    auto* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (!sprite || m_splitTimes.empty()) return;
    const unsigned int loops = m_pAnimation->getLoops();
    if (t < 1.f && loops > 0) {
        // With 2 loops, t = 0.75 becomes 1.5, which is loop 1 at local time 0.5. At t = 1 this is
        // skipped, so the current pass runs on to its last frame instead of wrapping to the first.
        t *= float(loops);
        const unsigned int loop = unsigned(t);
        if (loop > m_uExecutedLoops) {
            m_nNextFrame = 0;
            ++m_uExecutedLoops;
        }
        t -= float(loop);
    }
    CCArray* frames = m_pAnimation->getFrames();
    const int count = int(m_splitTimes.size());
    for (int i = m_nNextFrame; i < count; ++i) {
        // With non-negative delays the starts never decrease, so the first one still ahead ends
        // the search. A long tick may step through several frames and leaves the latest one
        // showing.
        if (m_splitTimes[size_t(i)] > t) break;
        sprite->setDisplayFrame(
            static_cast<CCAnimationFrame*>(frames->objectAtIndex(unsigned(i)))->getSpriteFrame());
        m_nNextFrame = i + 1;
    }
}

}  // namespace fw
