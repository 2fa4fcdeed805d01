#include "framework/model/actions/CCActionInterval.h"

#include <algorithm>

namespace fw {

namespace {
// Steps arrive as floats; a sum that misses the duration only by rounding still completes.
constexpr double kDurationSlack = 1e-6;
}  // namespace

bool CCActionInterval::initWithDuration(float duration) {
    m_fDuration = std::max(duration, 0.f);
    m_elapsed = 0.0;
    m_bFirstTick = true;
    return true;
}

bool CCActionInterval::isDone() {
    return m_elapsed + kDurationSlack >= m_fDuration;
}

void CCActionInterval::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0.0;
    } else {
        m_elapsed += dt;
    }
    float t = 1.f;
    if (m_fDuration > 0.f && m_elapsed + kDurationSlack < m_fDuration)
        t = std::clamp(float(m_elapsed / m_fDuration), 0.f, 1.f);
    update(t);
}

}  // namespace fw
