// TestScript: drives the running application from a file of steps, for the end-to-end tests.
//
// Installed by "rz4control --script FILE" before the application runs; the normal run loop keeps
// its real-time pace (the device link and discovery run on real clocks) and the script's tick,
// scheduled every frame, runs the steps in order. A step that waits keeps its place until its
// condition holds or its time-out passes; a time-out fails the script, which then ends the
// application. Steps, one a line ('#' starts a comment): a command and its arguments. The commands,
// with their arguments and what each does, are the table in TestScriptCommands.cpp; a script naming
// a command that is not there, or giving one a wrong count of arguments, fails to load with a
// message naming the line and what is known (ScriptParser). The input the steps give goes through
// SyntheticInput; what they ask of the screen, through ScreenProbe.
//
// The "script: " lines of say steps are the script's answers, which the harness reads on standard
// output, so they are written there directly; a failed step reports through the diagnostics sink.
// Main thread only; one script per process.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/ScriptCommand.h"
#include "app/SyntheticInput.h"
#include "framework/model/base/CCObject.h"

namespace Tarnhollow {
class GuiSVCallback;  // the subscription a wait-value step holds
}

class TestScript : public fw::CCObject {
public:
    /// Reads the steps; throws std::runtime_error naming the line of a step it cannot read.
    static TestScript* load(std::string const& file);
    /// Schedules the script's tick with the director's scheduler, every frame.
    void install();
    ~TestScript() override;
    /// Whether a step failed (a time-out, a missing node, a screenshot that could not be written).
    bool failed() const { return _failed; }

    /// Runs the current step and those after it that finish at once.
    void tick(float dt);

private:
    using Clock = std::chrono::steady_clock;

    TestScript();

    // --- The runner (TestScript.cpp) ---
    void fail(ScriptStep const& step, std::string const& why);
    /// Whether the step has waited longer than its SECONDS argument or, without one, the default.
    bool timedOut(ScriptStep const& step) const;

    // --- The commands (TestScriptCommands.cpp) ---
    /// The commands a script knows, in the order they are listed when a step names none of them.
    static std::vector<ScriptCommand> const& commands();
    /// One tick of a step that waits: true when `holds`; once the step has timed out, it fails
    /// with the text `missing()` makes, made only then.
    template <typename Missing>
    bool waitUntil(ScriptStep const& step, bool holds, Missing const& missing);
    /// One tick of a touch-row step; true once the row has been tapped.
    bool rowTapped(ScriptStep const& step);
    /// One tick of a wait-value step; true when the mirror holds the text.
    bool valueArrived(ScriptStep const& step);

    std::vector<ScriptStep> _steps;
    size_t _next = 0;
    Clock::time_point _stepStarted{};
    bool _stepBegun = false;
    bool _captureRequested = false;
    bool _firstStepOfTick = true;
    bool _failed = false;
    SyntheticInput _input;
    /// The mirror a wait-value step watches, subscribed for that step only.
    std::unique_ptr<Tarnhollow::GuiSVCallback> _valueWatch;
    int _valueFrames = 0;           ///< ticks since the watched mirror held the text
    double _sceneTime = 0.0;        ///< the scene's time since the step began, to the last tick
    double _sceneTimeBefore = 0.0;  ///< the same, to the tick before
};
