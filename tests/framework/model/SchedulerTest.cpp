// Scheduler: timer intervals under fixed steps, rescheduling, removal from inside callbacks, pausing.
#include <stdexcept>
#include <vector>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

class SchedulerTest : public fwtest::FrameworkTest {};

class Target : public CCNode {
public:
    static Target* create() {
        auto* t = new Target();
        t->autorelease();
        return t;
    }
    void tick(float dt) {
        if (throwOnce) {
            // Cleared before the throw, so the next call goes through. The throw also comes before
            // the recording, which keeps the failed call out of the list.
            throwOnce = false;
            throw std::runtime_error("update failed");
        }
        calls.push_back(step);
        elapsed.push_back(dt);
        if (unscheduleSelf) unschedule(schedule_selector(Target::tick));
        if (victim) {
            // Takes another target out of the scheduler and off the stage while the scheduler is
            // in the middle of its walk, then forgets it, so this happens on the first call only.
            victim->unscheduleAllSelectors();
            victim->removeFromParentAndCleanup(true);
            victim = nullptr;
        }
    }
    void update(float dt) override { updates.push_back(dt); }
    int step = 0;
    bool unscheduleSelf = false;
    bool throwOnce = false;
    CCNode* victim = nullptr;
    std::vector<int> calls;
    std::vector<float> elapsed;
    std::vector<float> updates;
};

// Steps the director n times, numbering the steps on the target from 1.
void run(Target* target, int n) {
    for (int i = 0; i < n; ++i) {
        // Counted before the step, so a callback made during the step records that step's own
        // number.
        target->step++;
        CCDirector::sharedDirector()->step(fwtest::kFrame);
    }
}

TEST_F(SchedulerTest, HalfSecondTimerUnderThirtiethSecondStepsFiresEveryFifteenSteps) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    scene->addChild(target);
    target->schedule(schedule_selector(Target::tick), 0.5f);
    run(target, 46);
    // The step on which a timer is first seen is its time zero.
    EXPECT_EQ(target->calls, (std::vector<int>{16, 31, 46}));
    // The callback gets the time since its last call, fifteen frames of 1/30 s, and not the length
    // of one frame.
    for (float dt : target->elapsed) EXPECT_NEAR(dt, 0.5f, 1e-4f);
}

TEST_F(SchedulerTest, IntervalsUsedByTheApplicationFireOnTheExpectedSteps) {
    struct Case {
        float interval;
        int firstCall;  // steps of 1/30 s, the first step being time zero
    };
    // The timer fires on the first step at which enough time has gathered, plus one for time zero.
    // For 0.125 s that is 3.75 frames, so 4, so step 5; for 0.2 s it is 6 frames, so step 7.
    const Case cases[] = {{1.f / 30.f, 2}, {0.02f, 2}, {0.1f, 4}, {0.125f, 5}, {0.2f, 7}, {0.5f, 16}};
    for (const Case& c : cases) {
        SetUp();
        CCScene* scene = runScene();
        Target* target = Target::create();
        scene->addChild(target);
        target->schedule(schedule_selector(Target::tick), c.interval);
        // Goes no further than the expected step: a timer that fires late leaves the list empty,
        // and one that fires early shows in its first entry.
        run(target, c.firstCall);
        ASSERT_FALSE(target->calls.empty()) << c.interval;
        EXPECT_EQ(target->calls.front(), c.firstCall) << c.interval;
        TearDown();
    }
}

TEST_F(SchedulerTest, AnIntervalShorterThanAFrameFiresOncePerTick) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    scene->addChild(target);
    // About 33 such intervals pass in each frame, yet they are not made up for: one call per step,
    // from the second on.
    target->schedule(schedule_selector(Target::tick), 0.001f);
    run(target, 5);
    EXPECT_EQ(target->calls, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(SchedulerTest, ReschedulingChangesOnlyTheIntervalAndKeepsTheElapsedTime) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    scene->addChild(target);
    target->schedule(schedule_selector(Target::tick), 0.5f);
    run(target, 11);  // 10 frames of time accumulated
    // 0.4 s are 12 frames and 10 have already passed, so the timer fires two steps later, on step
    // 13. Starting over would put the call on step 23.
    target->schedule(schedule_selector(Target::tick), 0.4f);
    run(target, 3);
    EXPECT_EQ(target->calls, (std::vector<int>{13}));
    ASSERT_EQ(target->elapsed.size(), 1u);
    EXPECT_NEAR(target->elapsed[0], 0.4f, 1e-4f);
}

TEST_F(SchedulerTest, UnschedulingInsideTheCallbackStopsTheTimer) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    scene->addChild(target);
    target->unscheduleSelf = true;
    target->schedule(schedule_selector(Target::tick), 0.1f);
    // Long enough for nine calls, on steps 4, 7 and so on up to 28, had the timer not been stopped
    // in the first.
    run(target, 30);
    EXPECT_EQ(target->calls.size(), 1u);
    EXPECT_FALSE(target->isScheduled(schedule_selector(Target::tick)));
}

TEST_F(SchedulerTest, RemovingAnotherTargetDuringATickIsSafe) {
    CCScene* scene = runScene();
    Target* first = Target::create();
    Target* second = Target::create();
    scene->addChild(first);
    scene->addChild(second);
    // An interval of 0 fires on each step after time zero, so three steps give the first target
    // two calls. It is walked first and removes the second on step 2, before that one's first
    // call.
    first->schedule(schedule_selector(Target::tick), 0.f);
    second->schedule(schedule_selector(Target::tick), 0.f);
    second->retain();        // kept to look at after the scene lets it go
    first->victim = second;  // the old screen goes away while the scheduler walks its targets
    run(first, 3);
    EXPECT_EQ(first->calls.size(), 2u);
    EXPECT_TRUE(second->calls.empty());
    // The reference left is the one this test took. A higher count would mean that the scene or
    // the scheduler still held the node.
    EXPECT_EQ(second->retainCount(), 1u) << "the scheduler let go of the removed target";
    second->release();
}

TEST_F(SchedulerTest, PausedTargetsMissTicksAndNodesOffStageStartPaused) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    // The scheduler holds a reference to its target, which keeps the node alive through the next
    // steps although no parent owns it yet.
    target->schedule(schedule_selector(Target::tick), 0.f);
    run(target, 3);
    EXPECT_TRUE(target->calls.empty()) << "not on stage yet";
    scene->addChild(target);
    run(target, 3);  // the first of these is the timer's time zero
    EXPECT_EQ(target->calls.size(), 2u);
    target->pauseSchedulerAndActions();
    run(target, 3);
    EXPECT_EQ(target->calls.size(), 2u);
    target->resumeSchedulerAndActions();
    // A single step is enough for a call: resuming continues the timer and does not begin with a
    // new time zero.
    run(target, 1);
    EXPECT_EQ(target->calls.size(), 3u);
}

TEST_F(SchedulerTest, UpdatesRunEveryTickInPriorityOrder) {
    CCScene* scene = runScene();
    std::vector<int> order;
    struct Ordered : CCNode {
        std::vector<int>* order = nullptr;
        int id = 0;
        void update(float) override { order->push_back(id); }
    };
    // Lower values run first and equal ones in the order they were scheduled: -1 gives nodes 1 and
    // 4, 0 gives node 2, and 5 gives nodes 0 and 3.
    const int priorities[] = {5, -1, 0, 5, -1};
    for (int i = 0; i < 5; ++i) {
        auto* node = new Ordered();
        node->order = &order;
        node->id = i;
        scene->addChild(node);
        node->release();
        node->scheduleUpdateWithPriority(priorities[i]);
    }
    // One step is enough, since updates have no time zero as timers do.
    step();
    EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 0, 3}));
}

TEST_F(SchedulerTest, RepeatAndDelayLimitTheCalls) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    scene->addChild(target);
    // The arguments are interval, repeats and delay. The delay of 0.2 s is 6 frames, so the first
    // call comes on step 7. The two repeats follow 3 frames apart, and then the timer ends: three
    // calls in all.
    target->schedule(schedule_selector(Target::tick), 0.1f, 2, 0.2f);
    run(target, 40);
    EXPECT_EQ(target->calls, (std::vector<int>{7, 10, 13}));
}

TEST_F(SchedulerTest, ACallbackThatThrowsLeavesTheSchedulerUsable) {
    CCScene* scene = runScene();
    Target* target = Target::create();
    scene->addChild(target);
    target->schedule(schedule_selector(Target::tick), 0.f);
    run(target, 1);
    target->throwOnce = true;
    // Counted by hand, because this step is taken without run() so that the exception can be
    // caught around it.
    target->step++;
    EXPECT_THROW(step(), std::runtime_error);
    run(target, 2);
    // The two steps after the throw each bring a call, so the timer was neither lost nor left
    // blocked.
    EXPECT_EQ(target->calls.size(), 2u);
    // Removal still takes effect at once, as outside a tick.
    target->unscheduleAllSelectors();
    // Only the scene's reference is left. A scheduler that still took itself to be inside a tick
    // would put off the removal and keep its own.
    EXPECT_EQ(target->retainCount(), 1u);
}

}  // namespace
