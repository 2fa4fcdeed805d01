/*
 * Calls targets back as time passes: plain updates on each tick in priority order, then selector
 * timers that have run out their interval. Both lists hold a reference to their targets. During a
 * tick nothing is removed or sorted: cancelling clears an alive flag, new entries are appended,
 * and sweep() later drops the dead ones, releases their targets and sorts the updates. Outside a
 * tick, the cancelling methods sweep at once.
 */
#include "framework/model/runtime/CCScheduler.h"

#include <algorithm>

#include "framework/model/nodes/CCNode.h"

namespace fw {

namespace {
// Steps arrive as floats (1/30 s is 0.033333335); a sum that falls short of an interval by rounding
// alone must still fire, or a 0.5 s timer would slip a whole frame.
constexpr double kTimerSlack = 1e-6;
}  // namespace

// Measured from the first tick that sees it: with 1/30 s steps a 0.5 s timer starts on tick 1 and
// fires on tick 16.
struct CCScheduler::Timer {
    SEL_SCHEDULE selector;
    float interval;
    double elapsed = 0.0;
    bool started = false;  // the tick on which a timer is first seen is its time zero
    unsigned int repeat;   // calls after the first; kCCRepeatForever for no limit
    float delay;
    unsigned int timesExecuted = 0;
    bool alive = true;
};

// One live entry per target, holding one reference however many timers it has; pausing covers all
// of them.
struct CCScheduler::TimerTarget {
    CCObject* target;
    std::vector<std::unique_ptr<Timer>> timers;
    bool paused;
    bool alive = true;
};

struct CCScheduler::UpdateEntry {
    CCObject* target;
    int priority;
    bool paused;
    bool alive = true;
};

CCScheduler::CCScheduler() = default;

CCScheduler::~CCScheduler() {
    unscheduleAll();
    sweep();
}

// --- Tick ---

void CCScheduler::update(float dt) {
    const double step = double(dt);
    m_ticks.walk([&] { tick(step); }, [this] { sweep(); });
}

void CCScheduler::tick(double step) {
    // Entries added during the tick wait for the next one.
    const size_t updateCount = m_updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        // The entry is held by pointer: a callback may append and so move the list's storage, but
        // not the entry itself.
        UpdateEntry* e = m_updates[i].get();
        if (e->alive && !e->paused) e->target->update(float(step));
    }

    const size_t targetCount = m_timerTargets.size();
    for (size_t t = 0; t < targetCount; ++t) {
        TimerTarget* tt = m_timerTargets[t].get();
        const size_t timerCount = tt->timers.size();
        for (size_t k = 0; k < timerCount; ++k) {
            // Tested before each timer, since the callback of the one before may have unscheduled
            // or paused the target.
            if (!tt->alive || tt->paused) break;
            Timer* timer = tt->timers[k].get();
            if (!timer->alive) continue;
            if (!timer->started) {
                timer->started = true;
                continue;
            }
            timer->elapsed += step;
            // A delay of 2 s with a 0.5 s interval gives calls at about 2, 2.5 and 3 s; the delay
            // counts for the first call only.
            const double due =
                timer->timesExecuted == 0 && timer->delay > 0.f ? timer->delay : timer->interval;
            if (timer->elapsed + kTimerSlack < due) continue;
            const float elapsed = float(timer->elapsed);
            // Starts again from zero, not from the overshoot: a 1.2 s step on a 0.5 s timer makes
            // one call, which is passed 1.2.
            timer->elapsed = 0.0;
            ++timer->timesExecuted;
            // A repeat of 2 allows three calls. The timer is dead before its last call, so a
            // callback that schedules the same selector again gets a new timer.
            if (timer->repeat != kCCRepeatForever && timer->timesExecuted > timer->repeat)
                timer->alive = false;
            (tt->target->*(timer->selector))(elapsed);
        }
    }
}

void CCScheduler::sweep() {
    for (auto& tt : m_timerTargets) {
        auto& timers = tt->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->alive; }),
                     timers.end());
        if (timers.empty()) tt->alive = false;
    }
    // Release after the lists are consistent: a release may delete a target whose destructor
    // calls back into the scheduler.
    std::vector<CCObject*> released;
    for (auto& tt : m_timerTargets)
        if (!tt->alive) released.push_back(tt->target);
    m_timerTargets.erase(std::remove_if(m_timerTargets.begin(), m_timerTargets.end(),
                                        [](const auto& tt) { return !tt->alive; }),
                         m_timerTargets.end());
    for (auto& e : m_updates)
        if (!e->alive) released.push_back(e->target);
    m_updates.erase(
        std::remove_if(m_updates.begin(), m_updates.end(), [](const auto& e) { return !e->alive; }),
        m_updates.end());
    // Lower numbers run first; the stable sort keeps equal priorities in their existing order.
    std::stable_sort(m_updates.begin(), m_updates.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
    for (CCObject* o : released) o->release();
}

// --- Timers ---

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval,
                                   unsigned int repeat, float delay, bool paused) {
    assert(selector && target);
    // For a target that already has an entry, paused is ignored; for a selector already running,
    // only the interval changes and its elapsed time is kept.
    TimerTarget* tt = findTimerTarget(target);
    if (!tt) {
        target->retain();
        m_timerTargets.push_back(std::make_unique<TimerTarget>(TimerTarget{target, {}, paused}));
        tt = m_timerTargets.back().get();
    }
    for (auto& timer : tt->timers) {
        if (timer->alive && timer->selector == selector) {
            timer->interval = interval;
            return;
        }
    }
    auto timer = std::make_unique<Timer>();
    timer->selector = selector;
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    tt->timers.push_back(std::move(timer));
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kCCRepeatForever, 0.f, paused);
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, CCObject* target) {
    TimerTarget* tt = findTimerTarget(target);
    if (!tt) return;
    for (auto& timer : tt->timers)
        if (timer->selector == selector) timer->alive = false;
    // Outside a tick the target is released here if this was its last timer, so it may be deleted
    // on return.
    if (!m_ticks.isWalking()) sweep();
}

// A paused timer still counts as scheduled; one making its last call does not.
bool CCScheduler::isScheduledForTarget(SEL_SCHEDULE selector, CCObject* target) const {
    TimerTarget* tt = findTimerTarget(target);
    if (!tt) return false;
    for (const auto& timer : tt->timers)
        if (timer->alive && timer->selector == selector) return true;
    return false;
}

// --- Updates ---

void CCScheduler::scheduleUpdateForTarget(CCObject* target, int priority, bool paused) {
    assert(target);
    // A second call changes the existing entry and takes no further reference.
    if (UpdateEntry* e = findUpdate(target)) {
        e->priority = priority;
        e->paused = paused;
    } else {
        target->retain();
        m_updates.push_back(std::make_unique<UpdateEntry>(UpdateEntry{target, priority, paused}));
    }
    // Sorting waits for the end of a tick, so the tick's walk never sees its list move.
    if (!m_ticks.isWalking()) sweep();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* target) {
    if (UpdateEntry* e = findUpdate(target)) e->alive = false;
    if (!m_ticks.isWalking()) sweep();
}

// --- Targets ---

void CCScheduler::unscheduleAllForTarget(CCObject* target) {
    if (TimerTarget* tt = findTimerTarget(target)) {
        for (auto& timer : tt->timers) timer->alive = false;
        tt->alive = false;
    }
    if (UpdateEntry* e = findUpdate(target)) e->alive = false;
    if (!m_ticks.isWalking()) sweep();
}

void CCScheduler::unscheduleAll() {
    for (auto& tt : m_timerTargets) {
        for (auto& timer : tt->timers) timer->alive = false;
        tt->alive = false;
    }
    for (auto& e : m_updates) e->alive = false;
    if (!m_ticks.isWalking()) sweep();
}

// Elapsed time is kept: a 0.5 s timer paused at 0.3 s still needs 0.2 s after resumeTarget().
void CCScheduler::pauseTarget(CCObject* target) {
    if (TimerTarget* tt = findTimerTarget(target)) tt->paused = true;
    if (UpdateEntry* e = findUpdate(target)) e->paused = true;
}

void CCScheduler::resumeTarget(CCObject* target) {
    if (TimerTarget* tt = findTimerTarget(target)) tt->paused = false;
    if (UpdateEntry* e = findUpdate(target)) e->paused = false;
}

// Dead entries are passed over, so a target cancelled and scheduled again within one tick gets a
// fresh entry with its own reference, and both exist until the sweep.
CCScheduler::TimerTarget* CCScheduler::findTimerTarget(const CCObject* target) const {
    for (const auto& tt : m_timerTargets)
        if (tt->alive && tt->target == target) return tt.get();
    return nullptr;
}

CCScheduler::UpdateEntry* CCScheduler::findUpdate(const CCObject* target) const {
    for (const auto& e : m_updates)
        if (e->alive && e->target == target) return e.get();
    return nullptr;
}

}  // namespace fw
