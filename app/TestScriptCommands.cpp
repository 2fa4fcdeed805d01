// The commands a test script knows: one entry of the table a command, with the function that runs
// it beside it (a new command is one entry here). The entries name their arguments and say what
// they do; ScriptParser checks a script against them and TestScript runs them a tick at a time.
#include <SDL2/SDL_events.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>

#include "app/FrameDump.h"
#include "app/ScreenProbe.h"
#include "app/TestScript.h"
#include "app/TransferPresenter.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/table/TableDataSource.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/extension/CCTableViewCell.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/platform/EAGLView.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/GuiSVCallback.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"
#include "shell/MainScene.h"
#include "shell/MenuBarLayer.h"

namespace {

// The menu bar's tiles, by the name a script uses.
struct Tile {
    char const* name;
    MenuBarLayer::Sprites sprite;
};
// touch-tile compares its NAME with these exactly, upper and lower case included, and refuses
// others at load. A new tile needs an entry here and its name in that command's description.
constexpr Tile kTiles[] = {
    {"Meters", MenuBarLayer::Meters},       {"Info", MenuBarLayer::Info},
    {"Utilities", MenuBarLayer::Utilities}, {"Presets", MenuBarLayer::Presets},
    {"Wizard", MenuBarLayer::Wizard},       {"Home", MenuBarLayer::Home},
};

// The application's own wizard pages, by the name a script uses; the unit's pages go by its step names.
struct Page {
    char const* name;
    int subState;
};
// These are searched before the unit's step names, so an entry here decides the name of its
// sub-state.
constexpr Page kOwnPages[] = {
    {"ManageTunings", MainScene::WIZARD_MANAGE_TUNINGS},
    {"MainMenu", MainScene::WIZARD_MAIN_MENU},
    {"SetupMenu", MainScene::WIZARD_SETUP_MENU},
    {"OptionsMenu", MainScene::WIZARD_OPTIONS_MENU},
};

/// The name wait-page knows the wizard sub-state by; "" for none.
std::string pageName(int subState) {
    for (Page const& page : kOwnPages)
        if (page.subState == subState) return page.name;
    // A sub-state without a name becomes the empty string. The NAME of a wait-page step is a word
    // read from the line and so never empty, which means such a sub-state can never match.
    char const* step = MainScene::wizardStepName(subState);
    return step ? step : "";
}

/// Whether the key-naming argument (the last) names a key a script can press.
bool namesKey(std::vector<std::string> const& a) {
    // The last argument serves both key (NAME) and key-after (SECONDS NAME). Both entries ask for
    // at least one argument and the count is checked first, so back() has something to read.
    return SyntheticInput::namesKey(a.back());
}

/// Whether the TABLE and ROW arguments (the first two) are both numbers from 1.
bool tableAndRow(std::vector<std::string> const& a) {
    // atoi gives 0 for text that does not start with a number, so "x 2", "0 2" and "-1 2" are all
    // refused at load. The steps can then subtract 1 from ROW without going below zero.
    return std::atoi(a[0].c_str()) > 0 && std::atoi(a[1].c_str()) > 0;
}

// Reads as much of the text as makes a number: "12px" gives 12, and text without a number gives 0
// rather than an error.
double number(std::string const& text) {
    return std::strtod(text.c_str(), nullptr);
}

// Puts one space between the words, whatever stood between them in the script: "a    b" comes back
// as "a b". A text to compare with therefore cannot hold two spaces in a row. No words give the
// empty string.
std::string joined(std::vector<std::string> const& words) {
    std::string text;
    for (std::string const& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

// The condition is tested before the clock, so one that comes true in the very tick the time runs
// out still passes. After a failure the answer is false, which makes the tick return at once. The
// body stands in this file, so only code in this file can use the template.
template <typename Missing>
bool TestScript::waitUntil(ScriptStep const& step, bool holds, Missing const& missing) {
    if (holds) return true;
    if (timedOut(step)) fail(step, missing());
    return false;
}

// ---------------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------------

std::vector<ScriptCommand> const& TestScript::commands() {
    using C = ScriptCommand;
    constexpr size_t kAny = C::kAny;
    constexpr size_t kNoSeconds = C::kNoSeconds;
    // Built on the first call and kept until the program ends, because the parsed steps hold
    // pointers to its entries; it must not change after that. An entry lists its fields in the
    // order ScriptCommand declares them, with accepts and quoted left out when not needed. The
    // functions can read arguments up to the least count without a test, but must check the size
    // before an optional one. They may use the script's private members because they are written
    // inside one of its member functions.
    static const std::vector<ScriptCommand> table = {
        {"wait-screen", "N [SECONDS]", 1, 2, C::WAITS, 1, "until the scene shows screen N",
         [](TestScript& s, ScriptStep const& step) {
             // With no scene yet the condition is simply false, and the step goes on waiting.
             ScreenHost* scene = ScreenHost::current();
             return s.waitUntil(step,
                                scene && scene->getCurrentScreen() == std::atoi(step.arguments[0].c_str()),
                                [&] { return "screen " + step.arguments[0] + " did not show"; });
         }},
        {"wait-node", "TAG [SECONDS]", 1, 2, C::WAITS, 1, "until the screen shown has a child with that tag",
         [](TestScript& s, ScriptStep const& step) {
             // Being found is enough here, even for a hidden node; wait-shown is the step that
             // also asks for visibility.
             return s.waitUntil(step, ScreenProbe::child(std::atoi(step.arguments[0].c_str())),
                                [&] { return "no node tagged " + step.arguments[0] + " showed"; });
         }},
        {"wait-message", "TEXT...", 1, kAny, C::WAITS, kNoSeconds,
         "until a message box of the shown screen shows TEXT",
         [](TestScript& s, ScriptStep const& step) {
             // The whole title has to equal TEXT. With no box the probe gives the empty string,
             // which cannot match since TEXT has at least one word. All words belong to TEXT, so
             // there is no place for a time-out and the default holds.
             return s.waitUntil(step, ScreenProbe::message() == joined(step.arguments), [&] {
                 return "the message \"" + joined(step.arguments) + "\" did not show";
             });
         }},
        {"wait-text", "TEXT...", 1, kAny, C::WAITS, kNoSeconds,
         "until a visible label of the shown screen shows TEXT",
         [](TestScript& s, ScriptStep const& step) {
             // A label has to equal TEXT as a whole; one that holds it among other words does not
             // count.
             return s.waitUntil(step, ScreenProbe::showsText(joined(step.arguments)),
                                [&] { return "the text \"" + joined(step.arguments) + "\" did not show"; });
         }},
        {"wait-focus", "[ID]", 0, 1, C::WAITS, kNoSeconds,
         "until the text box with that id of the shown screen holds the focus; without ID, until none does "
         "(typed keys reach the program a frame later than taps)",
         [](TestScript& s, ScriptStep const& step) {
             fw::CCNode* box = step.arguments.empty() ? nullptr : ScreenProbe::component(step.arguments[0]);
             // A null box can mean that no ID was given or that the ID was not found. The first
             // test keeps the two apart: without it an unknown ID would pass as soon as no text
             // box had the focus.
             return s.waitUntil(step, (box || step.arguments.empty()) && ScreenProbe::focusIs(box),
                                [] { return std::string("the text box focus did not move as asked"); });
         }},
        {"touch", "X Y", 2, 2, C::AT_ONCE, kNoSeconds, "a tap at view points (origin top-left, y down)",
         [](TestScript& s, ScriptStep const& step) {
             // Press and release are both sent within this call, so the step needs no further
             // tick.
             s._input.tap(float(number(step.arguments[0])), float(number(step.arguments[1])));
             return true;
         }},
        {"touch-node", "TAG", 1, 1, C::AT_ONCE, kNoSeconds,
         "a tap on the centre of the shown screen's child with that tag",
         [](TestScript& s, ScriptStep const& step) {
             fw::CCNode* node = ScreenProbe::child(std::atoi(step.arguments[0].c_str()));
             // This step does not wait, so a node that is not there yet fails the script at once.
             // Where it may come late, a wait-node or wait-shown step has to stand before it.
             if (!node) {
                 s.fail(step, "no node tagged " + step.arguments[0]);
                 return false;
             }
             s._input.tapNode(*node);
             return true;
         }},
        {"touch-id", "ID", 1, 1, C::AT_ONCE, kNoSeconds,
         "a tap on the centre of the shown screen's component with that id",
         [](TestScript& s, ScriptStep const& step) {
             fw::CCNode* node = ScreenProbe::component(step.arguments[0]);
             // Looks among the components only, so an id made of digits works here, while the
             // steps that take a TARGET would read it as a tag.
             if (!node) {
                 s.fail(step, "no component \"" + step.arguments[0] + "\"");
                 return false;
             }
             s._input.tapNode(*node);
             return true;
         }},
        {"drag", "X1 Y1 X2 Y2 [STEPS]", 4, 5, C::WAITS, kNoSeconds,
         "press at X1 Y1, move to X2 Y2 in STEPS moves (default 10), one a frame, then release",
         [](TestScript& s, ScriptStep const& step) {
             std::vector<std::string> const& a = step.arguments;
             // dragFrame keeps its own place between ticks: one call presses, one call for each
             // move follows, and a last one releases, so the default of 10 moves takes 12 ticks.
             // It divides by the number of moves, which is why a STEPS below 1 is refused at load.
             const int moves = a.size() > 4 ? std::atoi(a[4].c_str()) : 10;
             return s._input.dragFrame(float(number(a[0])), float(number(a[1])), float(number(a[2])),
                                       float(number(a[3])), moves);
         },
         [](std::vector<std::string> const& a) { return a.size() < 5 || std::atoi(a[4].c_str()) > 0; }},
        {"wait-wizard", "NAME [SECONDS]", 1, 2, C::WAITS, 1,
         "until the unit's wizard state, as the scene has it, reads NAME",
         [](TestScript& s, ScriptStep const& step) {
             // Looked up again each tick, as the scene may not exist yet when the step begins.
             OV4GuiSVString* state =
                 MainScene::_instance ? MainScene::_instance->getWizardStateSV() : nullptr;
             if (state) {
                 try {
                     // Reading the value can throw, so it is caught right here: an exception that
                     // left this function would reach the tick, which fails the script instead of
                     // waiting on.
                     if (state->getValue() == step.arguments[0]) return true;
                 } catch (std::exception const&) {
                     // no value from the unit yet
                 }
             }
             if (s.timedOut(step)) s.fail(step, "the unit's wizard did not reach " + step.arguments[0]);
             return false;
         }},
        {"wait-value", "PATH TEXT [SECONDS]", 2, 3, C::WAITS, 2,
         "until the mirror of the connected unit's state variable PATH (\\\\VD\\Object\\SV\\Name) holds "
         "TEXT as the unit formats it, then two more frames; PATH and TEXT may be \"quoted\" to hold "
         "spaces. The step subscribes while it waits, so it suits plain state variables rather than "
         "meters",
         [](TestScript& s, ScriptStep const& step) { return s.valueArrived(step); }, nullptr, true},
        {"say-transfer-frames", "", 0, 0, C::AT_ONCE, kNoSeconds,
         "print \"script: transfer frames N\": the frames presented so far while transfers blocked",
         [](TestScript&, ScriptStep const&) {
             std::printf("script: transfer frames %lu\n", TransferPresenter::framesPresented());
             // Standard output into a pipe is held back in a buffer, and the harness reads these
             // lines while the application runs.
             std::fflush(stdout);
             return true;
         }},
        {"screenshot-transfer", "FILE", 1, 1, C::AT_ONCE, kNoSeconds,
         "write the next frame presented while a transfer blocks (the script itself does not run then) "
         "as a PNG",
         [](TestScript&, ScriptStep const& step) {
             // Only hands over the file name and is then done; the picture comes when a blocking
             // transfer next presents a frame. The step therefore belongs before the one that
             // starts the transfer.
             TransferPresenter::captureNextFrameTo(step.arguments[0]);
             return true;
         }},
        {"wait-update", "", 0, 0, C::WAITS, kNoSeconds,
         "until the shown screen's own update has run since this step began: its interval has passed on "
         "the scene's clock, and a frame more (a screen without one: a frame)",
         [](TestScript& s, ScriptStep const&) {
             // The screen's timer is stepped by the same frame times as this tick, so once they add
             // up to its interval it has fired, at the latest in the frame before this one.
             ScreenHost* scene = ScreenHost::current();
             ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
             // No screen, or a negative interval, counts as 0, which leaves only the wait for one
             // frame.
             const double interval = screen ? std::max(0.f, screen->updateInterval()) : 0.0;
             // The first test asks for a tick after the one that began the step. The second uses
             // the time up to the tick before, which gives the extra frame. With an interval of
             // 0.5 s and ticks of 0.25 s the time runs 0, 0.25, 0.5, 0.75, and the step ends at
             // 0.75, when the time before is 0.5.
             return s._sceneTime > 0.0 && s._sceneTimeBefore >= interval;
         }},
        {"wait-page", "NAME [SECONDS]", 1, 2, C::WAITS, 1,
         "until the wizard screen shows the page of the unit's wizard step NAME (MainMenu, SetupMenu, "
         "OptionsMenu, ManageTunings: the application's own pages)",
         [](TestScript& s, ScriptStep const& step) {
             ScreenHost* scene = ScreenHost::current();
             // The sub-state is compared only while the wizard screen is the current one and has
             // its layer. This asks what the scene shows, whereas wait-wizard asks what the unit's
             // state variable reads.
             const bool shows = scene && scene->getCurrentScreen() == MainScene::SCREEN_WIZARD &&
                                scene->getCurrentLayer() &&
                                pageName(scene->getCurrentWizardState()) == step.arguments[0];
             return s.waitUntil(step, shows,
                                [&] { return "the wizard page " + step.arguments[0] + " did not show"; });
         }},
        {"wait-shown", "TARGET [SECONDS]", 1, 2, C::WAITS, 1,
         "until TARGET of the shown screen (as for wait-enabled) shows: it and every parent visible",
         [](TestScript& s, ScriptStep const& step) {
             // Found afresh each tick, so a node that is replaced during the wait does no harm: no
             // pointer is carried over.
             fw::CCNode* node = ScreenProbe::target(step.arguments[0]);
             return s.waitUntil(step, node && ScreenProbe::shown(*node),
                                [&] { return step.arguments[0] + " did not show"; });
         }},
        {"wait-meter", "ID PERCENT [SECONDS]", 2, 3, C::WAITS, 2,
         "until the meter with that id of the shown screen shows and stands at PERCENT or more (a "
         "firmware download's meter stops at 99 while the image is checked)",
         [](TestScript& s, ScriptStep const& step) {
             // Null both for an unknown id and for a component that is no meter; either way the
             // step waits until it times out.
             auto* meter = dynamic_cast<RZ4Meter*>(ScreenProbe::component(step.arguments[0]));
             // The meter's value is compared as a fraction, so a PERCENT of 99 becomes 0.99.
             // Asking for that or more also catches a meter that jumps past the mark between two
             // ticks.
             const float wanted = float(std::atof(step.arguments[1].c_str())) / 100.f;
             return s.waitUntil(step,
                                meter && ScreenProbe::shown(*meter) && meter->getPercentValue() >= wanted,
                                [&] { return step.arguments[0] + " did not reach " + step.arguments[1]; });
         }},
        {"wait-enabled", "TARGET [SECONDS]", 1, 2, C::WAITS, 1,
         "until the control TARGET of the shown screen (a number: its child with that tag; otherwise the "
         "component with that id) shows (it and every parent visible) and is enabled",
         [](TestScript& s, ScriptStep const& step) {
             // A TARGET that is no control gives null here and can never count as enabled, even
             // when it is visible.
             auto* control = dynamic_cast<fw::extension::CCControl*>(ScreenProbe::target(step.arguments[0]));
             return s.waitUntil(step, control && ScreenProbe::shown(*control) && control->isEnabled(),
                                [&] { return step.arguments[0] + " did not show enabled"; });
         }},
        {"wait-selected", "TARGET yes|no [SECONDS]", 2, 3, C::WAITS, 2,
         "until the control or text box TARGET of the shown screen (as for wait-enabled) shows and is lit "
         "(selected; a text box: some of its text) with yes, or shows and is not with no",
         [](TestScript& s, ScriptStep const& step) {
             fw::CCNode* node = ScreenProbe::target(step.arguments[0]);
             // Controls and text boxes tell their selection through different methods. For
             // anything else the node is set to null, as it would otherwise pass as "not selected"
             // when the script asks for no.
             bool selected = false;
             if (auto* control = dynamic_cast<fw::extension::CCControl*>(node))
                 selected = control->isSelected();
             else if (auto* box = dynamic_cast<RZ4TextBox*>(node))
                 selected = box->hasSelection();
             else
                 node = nullptr;
             // The check at load lets only yes and no through, so whatever is not yes means no.
             const bool lit = step.arguments[1] == "yes";
             return s.waitUntil(step, node && ScreenProbe::shown(*node) && selected == lit, [&] {
                 return step.arguments[0] + " did not show selected: " + step.arguments[1];
             });
         },
         [](std::vector<std::string> const& a) { return a[1] == "yes" || a[1] == "no"; }},
        {"touch-row", "TABLE ROW [SECONDS]", 2, 3, C::WAITS, 2,
         "once row ROW (1 for the first) of the shown screen's list table TABLE (1 for the first in the "
         "order its nodes are drawn) shows in view, with the table's changes drawn, a tap on its centre",
         [](TestScript& s, ScriptStep const& step) { return s.rowTapped(step); }, tableAndRow},
        {"wait-row", "TABLE ROW [SECONDS]", 2, 3, C::WAITS, 2,
         "until that table's row ROW is selected and the table has drawn every change of its rows (the "
         "table shows, and no row waits for its cell)",
         [](TestScript& s, ScriptStep const& step) {
             std::vector<std::string> const& a = step.arguments;
             fw::extension::CCTableView* table = ScreenProbe::table(std::atoi(a[0].c_str()));
             // The probe returns only tables with this kind of data source; the cast is needed to
             // get at its rows and selection.
             auto* rows = table ? dynamic_cast<TableDataSource*>(table->getDataSource()) : nullptr;
             // The script counts rows from 1 and the data source from 0, so ROW 3 is compared with
             // a selectedIndex of 2.
             bool drawn = rows && ScreenProbe::shown(*table) && !rows->dirty &&
                          rows->selectedIndex == unsigned(std::atoi(a[1].c_str()) - 1);
             // Stops at the first row still waiting to be drawn, since drawn is both the loop's
             // condition and its result.
             for (size_t i = 0; drawn && i < rows->rows.size(); ++i) drawn = !rows->rows[i]->dirty;
             return s.waitUntil(
                 step, drawn, [&] { return "row " + a[1] + " of table " + a[0] + " did not show selected"; });
         },
         tableAndRow},
        {"wait-dialog", "[SECONDS]", 0, 1, C::WAITS, 0, "until a dialog of the shown screen shows, faded in",
         [](TestScript& s, ScriptStep const& step) {
             // The time-out is the first and only argument, so "wait-dialog 5" waits at most 5
             // seconds. A dialog still fading in does not count yet.
             return s.waitUntil(step, ScreenProbe::dialogSettled(true), [&] { return "no dialog showed"; });
         }},
        {"wait-no-dialog", "[SECONDS]", 0, 1, C::WAITS, 0,
         "until no dialog of the shown screen shows, the last faded out",
         [](TestScript& s, ScriptStep const& step) {
             // A dialog that no longer shows but still runs its fade keeps the step waiting, so
             // the next tap does not fall into the fade.
             return s.waitUntil(step, ScreenProbe::dialogSettled(false),
                                [&] { return "a dialog still shows"; });
         }},
        {"touch-tile", "NAME [SECONDS]", 1, 2, C::WAITS, 1,
         "once the menu bar's tile NAME (Meters, Info, Utilities, Presets, Wizard or Home) shows, a tap on "
         "it",
         [](TestScript& s, ScriptStep const& step) {
             // The menu bar shows its tiles only once the scene has settled on a screen after its start.
             MenuBarLayer* bar = MainScene::_instance ? MainScene::_instance->getMenuBar() : nullptr;
             // NAME was checked against this same table at load, so one entry matches.
             for (Tile const& tile : kTiles) {
                 if (step.arguments[0] != tile.name) continue;
                 // A missing menu bar or sprite only means waiting on, not failure.
                 fw::CCNode* sprite = bar ? bar->getSprite(tile.sprite) : nullptr;
                 if (sprite && ScreenProbe::shown(*sprite)) {
                     s._input.tapNode(*sprite);
                     return true;
                 }
             }
             if (s.timedOut(step)) {
                 // What shows instead tells a late tile from a scene gone back to the list of units.
                 std::string shows =
                     MainScene::_instance
                         ? "screen " + std::to_string(MainScene::_instance->getCurrentScreen())
                         : std::string("no scene");
                 // Empty when no message box shows; the text is then left out of the failure.
                 const std::string message = ScreenProbe::message();
                 if (!message.empty()) shows += ", message \"" + message + "\"";
                 s.fail(step, "no " + step.arguments[0] + " tile shows (" + shows + ")");
             }
             return false;
         },
         [](std::vector<std::string> const& a) {
             // Refused at load, as a misspelt tile would otherwise come to light only after the
             // whole time-out.
             return std::any_of(std::begin(kTiles), std::end(kTiles),
                                [&](Tile const& t) { return a[0] == t.name; });
         }},
        {"wait", "SECONDS", 1, 1, C::WAITS, kNoSeconds,
         "let that much time pass: for what no one event marks (a text that must stay, something that "
         "must not come, streamed meter readings)",
         [](TestScript& s, ScriptStep const& step) {
             // Counted on the steady clock from the step's start, so setting the system's clock
             // does not disturb it. The step ends at the first tick at or after SECONDS. It does
             // not use timedOut, where running out of time means failure.
             return std::chrono::duration<double>(Clock::now() - s._stepStarted).count() >=
                    number(step.arguments[0]);
         }},
        {"screenshot", "FILE", 1, 1, C::WAITS, kNoSeconds, "write the next frame as a PNG",
         [](TestScript& s, ScriptStep const& step) {
             auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView());
             // The cast is null with another kind of view. Waiting would not change that, so the
             // step fails at once.
             if (!view) {
                 s.fail(step, "no window to take a screenshot of");
                 return false;
             }
             // The frame asked for is drawn after this tick and kept at its swap; the next tick saves it.
             if (!s._captureRequested) {
                 view->captureNextFrame();
                 s._captureRequested = true;
                 return false;
             }
             // The flag tells the two ticks of this step apart. It is cleared before the file is
             // written, so a later screenshot step asks for a frame of its own instead of saving
             // an old one.
             s._captureRequested = false;
             view->capturedFrame().savePng(step.arguments[0]);
             return true;
         }},
        {"screenshot-pair", "SHOWN FULL", 2, 2, C::WAITS, kNoSeconds,
         "at the start of the next tick, before anything changes: write the frame on screen as the last "
         "step left it to SHOWN, then draw the same state afresh and write that to FULL (the two must "
         "agree when frames are drawn only on change)",
         [](TestScript& s, ScriptStep const& step) {
             // The tick turns on the keeping of presented frames only when it finds a step with
             // this very word in the script, so the word here and the one in TestScript::tick have
             // to change together.
             auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView());
             if (!view) {
                 s.fail(step, "no window to take a screenshot of");
                 return false;
             }
             // The script's tick runs first in a step, so the state is the one the last step drew
             // or left undrawn, as long as no earlier step of this tick changed it.
             if (!s._firstStepOfTick || view->presentedFrame().empty()) return false;
             // The order matters: the frame already presented is written before anything is drawn
             // again, and the capture is asked for before the drawing it is to catch. The drawing
             // happens within this call, so unlike screenshot the step needs no second tick.
             view->presentedFrame().savePng(step.arguments[0]);
             view->captureNextFrame();
             fw::CCDirector::sharedDirector()->drawSceneAfresh();
             view->capturedFrame().savePng(step.arguments[1]);
             return true;
         }},
        {"frames", "FILE", 1, 1, C::AT_ONCE, kNoSeconds,
         "write the shown screen's components (and its tagged children, as #TAG) to FILE, one a line: the "
         "id, the frame in view points (left top width height, origin top-left, y down), then 1 when it "
         "shows (it and every parent visible) or 0; then every text the screen draws, one a line: "
         "\"text\", its frame and shown flag the same way, the id of the component it belongs to (or -), "
         "and the text itself",
         [](TestScript& s, ScriptStep const& step) {
             if (!FrameDump::write(step.arguments[0]))
                 s.fail(step, "cannot write the frames to " + step.arguments[0]);
             return true;
         }},
        {"say", "TEXT...", 0, kAny, C::AT_ONCE, kNoSeconds,
         "print \"script: TEXT\" on standard output, at once",
         [](TestScript&, ScriptStep const& step) {
             // TEXT is passed as an argument and not as the format, so a percent sign in it is
             // printed as it stands. Without TEXT the line holds only the prefix.
             std::printf("script: %s\n", joined(step.arguments).c_str());
             std::fflush(stdout);
             return true;
         }},
        {"type", "TEXT...", 1, kAny, C::AT_ONCE, kNoSeconds,
         "the window system delivers TEXT (UTF-8) as typed text",
         [](TestScript&, ScriptStep const& step) {
             // Sent as one text with single spaces between the words; type splits it when it is
             // longer than one event can hold.
             SyntheticInput::type(joined(step.arguments));
             return true;
         }},
        {"key", "NAME", 1, 1, C::AT_ONCE, kNoSeconds,
         "a press of return, escape, tab, backspace, insert, delete, left, right, home, end, up, down or a "
         "letter a to z, and its release, each after any of the modifiers ctrl, shift, alt, altgr and super "
         "with a '+' (ctrl+a, shift+tab); "
         "a letter's press brings the text event of the plain letter, also in a chord, as some systems send "
         "it",
         [](TestScript&, ScriptStep const& step) {
             // The events are only queued here, and the run loop reads them after this step has
             // returned. A step that depends on the key's effect should be one that waits for it.
             SyntheticInput::pressKey(step.arguments[0]);
             return true;
         },
         namesKey},
        {"key-after", "SECONDS NAME", 2, 2, C::AT_ONCE, kNoSeconds,
         "that press, SECONDS from now, even while a transfer blocks the script (the next step follows at "
         "once)",
         [](TestScript& s, ScriptStep const& step) {
             // A delayed press still to come is waited for before the new one is set up, which
             // holds up this tick. "key-after 5 a" followed at once by "key-after 1 b" therefore
             // sends b about 6 seconds after the first step.
             s._input.pressKeyAfter(number(step.arguments[0]), step.arguments[1]);
             return true;
         },
         namesKey},
        {"clipboard", "TEXT...", 1, kAny, C::AT_ONCE, kNoSeconds,
         "the window system's clipboard holds TEXT, as when another program copied it",
         [](TestScript&, ScriptStep const& step) {
             SyntheticInput::setClipboard(joined(step.arguments));
             return true;
         }},
        {"wait-clipboard", "[TEXT...]", 0, kAny, C::WAITS, kNoSeconds,
         "until the window system's clipboard holds TEXT (without TEXT, nothing)",
         [](TestScript& s, ScriptStep const& step) {
             // Read once a tick and kept, so that the failure message quotes the same text that
             // was compared. An empty clipboard reads as the empty string, which is also what
             // joined gives without TEXT.
             const std::string held = SyntheticInput::clipboard();
             return s.waitUntil(step, held == joined(step.arguments), [&] {
                 return "the clipboard holds \"" + held + "\", not \"" + joined(step.arguments) + "\"";
             });
         }},
        {"close-window", "", 0, 0, C::AT_ONCE, kNoSeconds,
         "the window system asks to close the window, as its close button does (no step after it runs)",
         [](TestScript& s, ScriptStep const&) {
             SyntheticInput::closeWindow();
             // The close request is still in the queue at this point. Moving past the last step
             // keeps the script from acting while the application handles it.
             s._next = s._steps.size();
             return false;
         }},
        {"quit", "", 0, 0, C::AT_ONCE, kNoSeconds, "end the application (exit code 0 unless a step failed)",
         [](TestScript& s, ScriptStep const&) {
             // Ends the director as a failure does, but leaves the failed flag alone, so failed()
             // still tells how the script went.
             fw::CCDirector::sharedDirector()->end();
             s._next = s._steps.size();
             return false;
         }},
    };
    // A time-out the count of arguments cannot reach would never be read, and only a step that
    // waits reads one.
    assert(std::all_of(table.begin(), table.end(), [](C const& c) {
        // wait-value takes up to 3 arguments and has its time-out at index 2, which passes; an
        // index of 3 would not. The check exists only in builds that keep assert.
        return c.secondsAt == kNoSeconds || (c.pace == C::WAITS && c.secondsAt < c.most);
    }));
    return table;
}

// ---------------------------------------------------------------------------------------------------
// Steps that keep state between ticks
// ---------------------------------------------------------------------------------------------------

bool TestScript::rowTapped(ScriptStep const& step) {
    // The tap waits until the row's cell is in view with the table's changes drawn.
    std::vector<std::string> const& a = step.arguments;
    fw::extension::CCTableView* table = ScreenProbe::table(std::atoi(a[0].c_str()));
    auto* rows = table ? dynamic_cast<TableDataSource*>(table->getDataSource()) : nullptr;
    // ROW 1 becomes index 0. tableAndRow has refused anything below 1 at load, so the subtraction
    // cannot wrap around.
    const unsigned int row = unsigned(std::atoi(a[1].c_str()) - 1);
    // The bound on row also means that there is at least one row, which the division by the number
    // of rows below relies on.
    bool drawn = rows && ScreenProbe::shown(*table) && !rows->dirty && row < rows->rows.size();
    for (size_t i = 0; drawn && i < rows->rows.size(); ++i) drawn = !rows->rows[i]->dirty;
    // The cell is asked for only when nothing waits to be drawn, because its position could
    // otherwise still belong to the rows as they were before the change.
    fw::extension::CCTableViewCell* cell = drawn ? table->cellAtIndex(row) : nullptr;
    if (cell) {
        // Every row of a list table is as high as the others.
        const float height = table->getContainer()->getContentSize().height / float(rows->rows.size());
        // The cell's position is its lower left corner within the container, which moves as the
        // list scrolls. A container 400 high with 10 rows gives rows of 40, so the centre lies 20
        // above the cell's own y. The width is that of the view, so the tap falls in the middle of
        // the part on screen.
        const fw::CCPoint centre = table->getContainer()->convertToWorldSpace(fw::CCPoint(
            cell->getPositionX() + table->getViewSize().width * 0.5f, cell->getPositionY() + height * 0.5f));
        const fw::CCPoint corner = table->convertToWorldSpace(fw::CCPoint(0.f, 0.f));
        // World y runs upwards, so the table's view reaches from corner.y to corner.y plus its
        // height: with a corner at 100 and a height of 200, a centre at 310 is out of view. The
        // step does not scroll; it waits until something else brings the row in, or times out.
        if (centre.y >= corner.y && centre.y <= corner.y + table->getViewSize().height) {
            // tap wants y counted down from the top, so the world's y is taken from the window's
            // height: 150 in a window 600 high becomes 450.
            _input.tap(centre.x, fw::CCDirector::sharedDirector()->getWinSize().height - centre.y);
            return true;
        }
    }
    if (timedOut(step)) fail(step, "row " + a[1] + " of table " + a[0] + " did not show");
    return false;
}

bool TestScript::valueArrived(ScriptStep const& step) {
    std::vector<std::string> const& a = step.arguments;
    // The subscription is made in the step's first tick and held over the following ones. Both
    // success and failure drop it, so the next wait-value step begins with its own path.
    if (!_valueWatch) {
        Tarnhollow::ControllerManager* manager = ControlLayer::getCtrlMgr();
        if (!manager) {
            // Fails at once instead of waiting, as there is nothing to subscribe to without a
            // manager.
            fail(step, "no device link");
            return false;
        }
        Tarnhollow::NetPath path;
        path.parse(a[0], Tarnhollow::NetPath::NP_CONSOLE, false);
        // Set after parsing, so the address of the unit in use replaces whatever node the text
        // gave, and a script need not know it.
        path.setNode(ControlLayer::_deviceDefinition.address);
        _valueWatch = std::make_unique<Tarnhollow::GuiSVCallback>();
        // The callback does nothing: the step reads the mirror each tick, and registering is what
        // subscribes when no control of the screen has.
        _valueWatch->create(manager->getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType),
                            [](Tarnhollow::GuiSV&, Tarnhollow::SV_ASPECT_TYPE) {});
        // Only the string aspect is subscribed, the same one the comparison below reads.
        _valueWatch->subscribe(Tarnhollow::SV_ASPECT_STRING);
    }
    Tarnhollow::GuiSV& mirror = *_valueWatch->getSV();
    // Validity is tested before the value is read. Once the text has been seen, the count above
    // zero keeps the step on this path even if the value changes again, and the time-out no longer
    // applies. Seen in one tick, it counts 1, then 2 in the next, and ends the step in the third.
    if (_valueFrames > 0 || (mirror.isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING) &&
                             mirror.getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() == a[1])) {
        // What the scene derives from the value may only show at its next update, which can come
        // after this tick in a frame: two more frames make sure it has.
        if (++_valueFrames <= 2) return false;
        // Both are put back for the next wait-value step: a count left above zero would let it
        // pass without a look at its own value.
        _valueFrames = 0;
        _valueWatch.reset();
        return true;
    }
    if (timedOut(step)) {
        std::string held = "nothing";
        // A mirror without a valid string is reported as holding nothing, unquoted, which tells it
        // apart from one that holds the empty text.
        if (mirror.isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING))
            held = "\"" + mirror.getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() + "\"";
        fail(step, a[0] + " did not reach \"" + a[1] + "\" (it holds " + held + ")");
    }
    return false;
}
