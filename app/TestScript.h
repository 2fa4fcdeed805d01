// TestScript: drives the running application from a file of steps, for the end-to-end tests.
//
// Installed by "rz4control --script FILE" before the application runs; the normal run loop keeps
// its real-time pace (the device link and discovery run on real clocks) and the script's tick,
// scheduled every frame, runs the steps in order. A step that waits keeps its place until its
// condition holds or its time-out passes; a time-out fails the script, which then ends the
// application. Steps, one a line ('#' starts a comment): a command and its arguments. The commands,
// with their arguments and what each does, are the table in TestScript.cpp; a script naming a
// command that is not there, or giving one a wrong count of arguments, fails to load with a
// message naming the line and what is known.
//
// The "script: " lines of say steps are the script's answers, which the harness reads on standard
// output, so they are written there directly; a failed step reports through the diagnostics sink.
// Main thread only; one script per process.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/model/base/CCObject.h"

namespace fw {
class CCNode;
namespace extension {
class CCTableView;
}
}  // namespace fw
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
    struct Command;  // one entry of the table of commands: its form, what it does and how it runs
    struct Step {
        Command const* command = nullptr;
        std::string word;
        std::vector<std::string> arguments;
        int line = 0;
    };
    using Clock = std::chrono::steady_clock;

    TestScript();
    /// The commands a script knows, in the order they are listed when a step names none of them.
    static std::vector<Command> const& commands();
    /// The entry of the command named `word`, or null.
    static Command const* command(std::string const& word);
    /// One tick of a touch-row step; true once the row has been tapped.
    bool rowTapped(Step const& step);
    /// Whether the shown screen's dialogs have settled: none fading, and one shown or none as asked.
    static bool dialogSettled(bool showing);
    /// One tick of a wait-value step; true when the mirror holds the text.
    bool valueArrived(Step const& step);
    void fail(Step const& step, std::string const& why);
    /// Whether the step has waited longer than its SECONDS argument or, without one, the default.
    bool timedOut(Step const& step) const;
    void tap(float viewX, float viewY);
    /// One drag frame; true when the release has been sent.
    bool dragFrame(Step const& step);
    /// View points (origin top-left, y down) to the window's frame coordinates.
    static void toFrame(float viewX, float viewY, float& x, float& y);
    /// A tap on the centre of the node's content rectangle.
    void tapNode(fw::CCNode& node);
    static fw::CCNode* screenChild(int tag);
    static fw::CCNode* screenComponent(std::string const& id);
    /// A number: the shown screen's child with that tag; otherwise its component with that id.
    static fw::CCNode* screenTarget(std::string const& target);
    /// The shown screen's list table `number` (1 for the first in drawing order), or null.
    static fw::extension::CCTableView* screenTable(int number);
    /// Whether the node and every parent are visible.
    static bool shown(fw::CCNode& node);
    /// The text of the shown screen's active message box, or "" when none shows one.
    static std::string screenMessage();
    /// Writes the shown screen's components as the "frames" step describes; false when it cannot.
    static bool writeFrames(std::string const& file);

    std::vector<Step> _steps;
    size_t _next = 0;
    Clock::time_point _stepStarted{};
    bool _stepBegun = false;
    bool _captureRequested = false;
    bool _firstStepOfTick = true;
    int _touchId = 1000;
    int _dragMoves = -1;  ///< moves sent by the drag in progress; -1 before its press
    bool _failed = false;
    std::thread
        _delayedKey;  ///< sleeps, then delivers a key-after press; joined before the next and at the end
    /// The mirror a wait-value step watches, subscribed for that step only.
    std::unique_ptr<Tarnhollow::GuiSVCallback> _valueWatch;
    int _valueFrames = 0;           ///< ticks since the watched mirror held the text
    double _sceneTime = 0.0;        ///< the scene's time since the step began, to the last tick
    double _sceneTimeBefore = 0.0;  ///< the same, to the tick before
};
