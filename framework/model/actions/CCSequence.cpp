#include "framework/model/actions/CCSequence.h"

#include <cstdarg>
#include <vector>

#include "framework/model/actions/CCActionInstant.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/ccCreate.h"

namespace fw {

namespace {

// Nests the list left to right: ((a, b), c) ...; a single action is paired with an empty one.
CCSequence* chain(const std::vector<CCFiniteTimeAction*>& actions) {
    if (actions.empty()) return nullptr;
    if (actions.size() == 1) {
        return CCSequence::createWithTwoActions(actions[0], ccCreate<CCActionInstant>(ccConstructed{}));
    }
    CCSequence* result = CCSequence::createWithTwoActions(actions[0], actions[1]);
    for (size_t i = 2; i < actions.size(); ++i) result = CCSequence::createWithTwoActions(result, actions[i]);
    return result;
}

}  // namespace

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

// --- Creation ---

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return ccCreate<CCSequence>([&](CCSequence* seq) { return seq->initWithTwoActions(one, two); });
}

CCSequence* CCSequence::create(CCFiniteTimeAction* action1, ...) {
    std::vector<CCFiniteTimeAction*> actions;
    va_list args;
    va_start(args, action1);
    for (CCFiniteTimeAction* a = action1; a != nullptr; a = va_arg(args, CCFiniteTimeAction*))
        actions.push_back(a);
    va_end(args);
    return chain(actions);
}

CCSequence* CCSequence::create(CCArray* actions) {
    std::vector<CCFiniteTimeAction*> list;
    CCObject* o = nullptr;
    CCARRAY_FOREACH(actions, o) {
        if (auto* a = dynamic_cast<CCFiniteTimeAction*>(o)) list.push_back(a);
    }
    return chain(list);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    assert(one && two);
    initWithDuration(one->getDuration() + two->getDuration());
    one->retain();
    two->retain();
    m_pActions[0] = one;
    m_pActions[1] = two;
    return true;
}

// --- Running ---

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_split = m_fDuration > 0.f ? m_pActions[0]->getDuration() / m_fDuration : 0.f;
    m_last = -1;
}

void CCSequence::stop() {
    // Only the action in progress has been started.
    if (m_last != -1) m_pActions[m_last]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(float t) {
    int found;
    float localT;
    if (t < m_split) {
        found = 0;
        localT = m_split != 0.f ? t / m_split : 1.f;
    } else {
        found = 1;
        localT = m_split == 1.f ? 1.f : (t - m_split) / (1.f - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first action was passed over within one tick: it still runs to its end.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            m_pActions[0]->update(1.f);
            m_pActions[0]->stop();
        }
    }

    // An instant second action must fire once only, even when later ticks arrive at t = 1.
    if (found == m_last && m_pActions[found]->isDone()) return;
    if (found != m_last) m_pActions[found]->startWithTarget(m_pTarget);
    m_pActions[found]->update(localT);
    m_last = found;
}

}  // namespace fw
