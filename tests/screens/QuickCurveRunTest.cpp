// The rules of a run of quick curves over two-band gains: what Restore returns to, what ends a run
// and which curve the bands hold, step by step as the unit's gains would arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/QuickCurveRun.h"
#include "shell/QuickCurveMemory.h"

namespace {

using Gains = QuickCurveRun::Gains;

constexpr int kFlatCurve = 0;
constexpr int kLiftCurve = 1;

struct RunStep {
    enum Kind { Press, Follow, Restore, Held, RunHeld, Forget } kind;
    int curve;    ///< Press: the curve pressed; Held, RunHeld: the curve expected (-1 none)
    Gains gains;  ///< Press, Follow, Held, RunHeld: the unit's gains; Restore: the gains expected back
};

struct RunCase {
    char const* name;
    std::vector<RunStep> steps;
};

TEST(QuickCurveRun, RestoreReturnsToTheGainsBeforeTheLatestRunAndTheCurveHeldComesFromTheBands) {
    const RunCase cases[] = {
        {"nothing kept before a press; the bands alone hold a curve",
         {{RunStep::Restore, 0, {}}, {RunStep::RunHeld, -1, {0, 0}}, {RunStep::Held, kFlatCurve, {0, 0}}}},
        {"the first press of a run keeps the gains, later ones do not",
         {{RunStep::Press, kLiftCurve, {1, 2}},
          {RunStep::Follow, 0, {6, 6}},
          {RunStep::Press, kFlatCurve, {6, 6}},
          {RunStep::Follow, 0, {0, 0}},
          {RunStep::Restore, 0, {1, 2}},
          {RunStep::Restore, 0, {}}}},
        {"gains on their way to a curve neither end the run nor light it",
         {{RunStep::Press, kLiftCurve, {1, 2}},
          {RunStep::Follow, 0, {6, 2}},
          {RunStep::RunHeld, -1, {6, 2}},
          {RunStep::Held, -1, {6, 2}},
          {RunStep::Press, kFlatCurve, {6, 2}},
          {RunStep::Follow, 0, {0, 0}},
          {RunStep::RunHeld, kFlatCurve, {0, 0}},
          {RunStep::Restore, 0, {1, 2}}}},
        {"an edit after a reached curve ends the run; the next press keeps the edited gains",
         {{RunStep::Press, kFlatCurve, {1, 2}},
          {RunStep::Follow, 0, {0, 0}},
          {RunStep::Follow, 0, {0, 5.7}},
          {RunStep::RunHeld, -1, {0, 0}},
          {RunStep::Held, kFlatCurve, {0, 0}},
          {RunStep::Press, kLiftCurve, {0, 5.7}},
          {RunStep::Follow, 0, {6, 6}},
          {RunStep::Follow, 0, {3, 6}},
          {RunStep::Restore, 0, {0, 5.7}}}},
        {"a restore ends the run; the next press starts another",
         {{RunStep::Press, kLiftCurve, {1, 2}},
          {RunStep::Follow, 0, {6, 6}},
          {RunStep::Restore, 0, {1, 2}},
          {RunStep::Follow, 0, {1, 2}},
          {RunStep::RunHeld, -1, {6, 6}},
          {RunStep::Held, kLiftCurve, {6, 6}},
          {RunStep::Press, kFlatCurve, {4, 4}},
          {RunStep::Restore, 0, {4, 4}}}},
        {"a press with the bands already on its curve lights at once",
         {{RunStep::Press, kFlatCurve, {0, 0.04}}, {RunStep::RunHeld, kFlatCurve, {0, 0.04}}}},
        {"the curve held survives a forgotten record, the run does not",
         {{RunStep::Press, kLiftCurve, {1, 2}},
          {RunStep::Follow, 0, {6, 6}},
          {RunStep::Forget, 0, {}},
          {RunStep::Held, kLiftCurve, {6, 6.04}},
          {RunStep::RunHeld, -1, {6, 6}},
          {RunStep::Restore, 0, {}}}},
    };
    for (RunCase const& c : cases) {
        SCOPED_TRACE(c.name);
        QuickCurveMemory::forgetAll();
        QuickCurveRun run("Equaliser", {{0, 0}, {6, 6}});
        int index = 0;
        for (RunStep const& s : c.steps) {
            SCOPED_TRACE(index++);
            switch (s.kind) {
                case RunStep::Press:
                    run.press(s.curve, s.gains);
                    EXPECT_TRUE(run.canRestore());
                    break;
                case RunStep::Follow:
                    run.follow(s.gains);
                    break;
                case RunStep::Restore:
                    EXPECT_EQ(run.restore(), s.gains);
                    EXPECT_FALSE(run.canRestore());
                    break;
                case RunStep::Held:
                    EXPECT_EQ(run.heldCurve(s.gains), s.curve);
                    break;
                case RunStep::RunHeld:
                    EXPECT_EQ(run.heldRunCurve(s.gains), s.curve);
                    break;
                case RunStep::Forget:
                    QuickCurveMemory::forgetAll();
                    break;
            }
        }
    }
}

TEST(QuickCurveRun, EachEqualiserKeepsItsOwnRecordUntilTheyAreAllForgotten) {
    QuickCurveMemory::forgetAll();
    {
        QuickCurveRun left("LeftGEQ", {{0, 0}});
        left.press(kFlatCurve, {1, 2});
    }
    QuickCurveRun again("LeftGEQ", {{0, 0}});
    QuickCurveRun other("RightGEQ", {{0, 0}});
    EXPECT_TRUE(again.canRestore()) << "a new screen on the same equaliser takes the run up";
    EXPECT_FALSE(other.canRestore());
    QuickCurveMemory::forgetAll();
    EXPECT_FALSE(QuickCurveRun("LeftGEQ", {{0, 0}}).canRestore());
}

}  // namespace
