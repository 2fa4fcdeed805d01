// TestScript: drives the running application from a file of steps, for the end-to-end tests.
//
// Installed by "rz4control --script FILE" before the application runs; the normal run loop keeps
// its real-time pace (the device link and discovery run on real clocks) and the script's tick,
// scheduled every frame, runs the steps in order. A step that waits keeps its place until its
// condition holds or its time-out passes; a time-out fails the script, which then ends the
// application. Steps, one a line ('#' starts a comment):
//
//   wait-screen N [SECONDS]     until the scene shows screen N (default 30 s)
//   wait-node TAG [SECONDS]     until the screen shown has a child with that tag
//   wait-message TEXT [...]     until a message box of the shown screen shows TEXT (30 s at most)
//   touch X Y                   a tap at view points (origin top-left, y down)
//   touch-node TAG              a tap on the centre of the shown screen's child with that tag
//   touch-id ID                 a tap on the centre of the shown screen's component with that id
//   drag X1 Y1 X2 Y2 [STEPS]    press at X1 Y1, move to X2 Y2 in STEPS moves (default 10), one a
//                               frame, then release
//   wait-wizard NAME [SECONDS]  until the unit's wizard state, as the scene has it, reads NAME
//   wait-value PATH TEXT [SECONDS]
//                               until the mirror of the connected unit's state variable PATH
//                               (\\VD\Object\SV\Name) holds TEXT as the unit formats it, then
//                               two more frames; PATH and TEXT may be "quoted" to hold spaces. The
//                               step subscribes while it waits, so it suits plain state variables
//                               rather than meters
//   wait-text TEXT [...]        until a visible label of the shown screen shows TEXT (30 s at most)
//   say-transfer-frames         print "script: transfer frames N": the frames presented so far
//                               while transfers blocked
//   screenshot-transfer FILE    write the next frame presented while a transfer blocks (the script
//                               itself does not run then) as a PNG
//   wait-update                 until the shown screen's own update has run since this step began:
//                               its interval has passed on the scene's clock, and a frame more (a
//                               screen without one: a frame)
//   wait-page NAME [SECONDS]    until the wizard screen shows the page of the unit's wizard step NAME
//                               (MainMenu, SetupMenu, OptionsMenu, ManageTunings: the application's
//                               own pages)
//   wait-shown TARGET [SECONDS] until TARGET of the shown screen (as for wait-enabled) shows: it and
//                               every parent visible
//   wait-enabled TARGET [SECONDS]
//                               until the control TARGET of the shown screen (a number: its child
//                               with that tag; otherwise the component with that id) shows (it and
//                               every parent visible) and is enabled
//   touch-row TABLE ROW         once row ROW (1 for the first) of the shown screen's list table TABLE
//                               (1 for the first in the order its nodes are drawn) shows in view,
//                               with the table's changes drawn, a tap on its centre (30 s at most)
//   wait-row TABLE ROW [SECONDS]
//                               until that table's row ROW is selected and the table has drawn every
//                               change of its rows (the table shows, and no row waits for its cell)
//   wait-dialog [SECONDS]       until a dialog of the shown screen shows, faded in
//   wait-no-dialog [SECONDS]    until no dialog of the shown screen shows, the last faded out
//   touch-tile NAME             a tap on the menu bar's tile NAME: Meters, Info, Utilities, Presets,
//                               Wizard or Home
//   wait SECONDS                let that much time pass: for what no one event marks (a text that
//                               must stay, something that must not come, streamed meter readings)
//   screenshot FILE             write the next frame as a PNG
//   screenshot-pair SHOWN FULL  at the start of the next tick, before anything changes: write the
//                               frame on screen as the last step left it to SHOWN, then draw the
//                               same state afresh and write that to FULL (the two must agree when
//                               frames are drawn only on change)
//   frames FILE                 write the shown screen's components (and its tagged children, as
//                               #TAG) to FILE, one a line: the id, the frame in view points (left
//                               top width height, origin top-left, y down), then 1 when it shows
//                               (it and every parent visible) or 0; then every text the screen
//                               draws, one a line: "text", its frame and shown flag the same way,
//                               the id of the component it belongs to (or -), and the text itself
//   say TEXT                    print "script: TEXT" on standard output, at once
//   type TEXT                   the window system delivers TEXT (UTF-8) as typed text
//   key NAME                    a press of return, escape, tab or backspace
//   key-after SECONDS NAME      that press, SECONDS from now, even while a transfer blocks the
//                               script (the next step follows at once)
//   quit                        end the application (exit code 0 unless a step failed)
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
    struct Step {
        std::string word;
        std::vector<std::string> arguments;
        int line = 0;
    };
    using Clock = std::chrono::steady_clock;

    TestScript();
    /// Runs one step; true when it is done.
    bool run(Step const& step);
    /// One tick of a wait-value step; true when the mirror holds the text.
    bool valueArrived(Step const& step);
    void fail(Step const& step, std::string const& why);
    /// Whether the step has waited longer than its SECONDS argument (at `secondsAt`) or the default.
    bool timedOut(Step const& step, double defaultSeconds, size_t secondsAt = 1) const;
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
    std::thread _delayedKey;  ///< sleeps, then delivers a key-after press; joined before the next and at the end
    /// The mirror a wait-value step watches, subscribed for that step only.
    std::unique_ptr<Tarnhollow::GuiSVCallback> _valueWatch;
    int _valueFrames = 0;  ///< ticks since the watched mirror held the text
    double _sceneTime = 0.0;        ///< the scene's time since the step began, to the last tick
    double _sceneTimeBefore = 0.0;  ///< the same, to the tick before
};
