// CCScheduler: calls targets back as time passes, once per director step.
//
// Two kinds of registration per target: an update (the target's update(float) every tick, ordered
// by priority, lower first) and timers (a member function every interval seconds). Targets are
// retained while registered. Registering, unregistering and pausing are safe from inside any
// callback, for any target: removals take effect at once (a removed timer is not called again) and
// storage is swept after the tick. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccDeferredEdits.h"

namespace fw {

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    /// Advances time by dt seconds: updates first (by priority), then the timers of each target.
    void update(float dt) override;

    // --- Timers ---
    /// Calls selector on target every interval seconds (every tick when the interval is shorter than
    /// a tick), repeat + 1 times (kCCRepeatForever: until unscheduled), the first time after delay.
    /// The callback receives the time accumulated since the previous call. When the selector is
    /// already scheduled for target, only its interval changes; its elapsed time is kept.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, unsigned int repeat,
                          float delay, bool paused);
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, CCObject* target);
    bool isScheduledForTarget(SEL_SCHEDULE selector, CCObject* target) const;

    // --- Updates ---
    /// Calls target->update(dt) every tick; lower priorities first, equal ones in registration order.
    void scheduleUpdateForTarget(CCObject* target, int priority, bool paused);
    void unscheduleUpdateForTarget(const CCObject* target);

    // --- Targets ---
    /// Removes every timer and the update of target.
    void unscheduleAllForTarget(CCObject* target);
    void unscheduleAll();
    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);

private:
    struct Timer;
    struct TimerTarget;
    struct UpdateEntry;

    TimerTarget* findTimerTarget(const CCObject* target) const;
    UpdateEntry* findUpdate(const CCObject* target) const;
    /// One walk of the updates and timers, time advanced by step seconds.
    void tick(double step);
    void sweep();

    std::vector<std::unique_ptr<UpdateEntry>> m_updates;
    std::vector<std::unique_ptr<TimerTarget>> m_timerTargets;
    ccDeferredEdits<> m_ticks;  // ticks in progress; storage is swept when the outermost ends
};

}  // namespace fw
