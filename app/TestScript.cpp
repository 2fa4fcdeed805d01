#include "app/TestScript.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/TransferPresenter.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/table/TableDataSource.h"
#include "controls/widgets/RZ4Meter.h"
#include "controls/widgets/RZ4TextBox.h"
#include "core/Diagnostics.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccUTF8.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/extension/CCTableViewCell.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/model/runtime/CCScheduler.h"
#include "framework/platform/EAGLView.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/GuiSVCallback.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"
#include "shell/MainScene.h"
#include "shell/MenuBarLayer.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"

namespace {

constexpr double kDefaultWait = 30.0;

// The menu bar's tiles, by the name a script uses.
struct Tile {
    char const* name;
    MenuBarLayer::Sprites sprite;
};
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
    char const* step = MainScene::wizardStepName(subState);
    return step ? step : "";
}

/// The list tables under `node`, in drawing order.
void collectTables(fw::CCNode* node, std::vector<fw::extension::CCTableView*>& tables) {
    if (!node) return;
    if (auto* table = dynamic_cast<fw::extension::CCTableView*>(node)) {
        if (dynamic_cast<TableDataSource*>(table->getDataSource())) tables.push_back(table);
    }
    fw::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collectTables(dynamic_cast<fw::CCNode*>(children->objectAtIndex(i)), tables);
}

// The keys a script can press, by the name it uses.
struct Key {
    char const* name;
    SDL_Keycode code;
};
constexpr Key kKeys[] = {
    {"return", SDLK_RETURN},
    {"escape", SDLK_ESCAPE},
    {"tab", SDLK_TAB},
    {"backspace", SDLK_BACKSPACE},
};

/// Whether the key-naming argument (the last) names a key a script can press.
bool namesKey(std::vector<std::string> const& a) {
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](Key const& key) { return a.back() == key.name; });
}

/// The press of the key named `name`, one namesKey accepts.
SDL_Event keyPress(std::string const& name) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    for (Key const& key : kKeys)
        if (name == key.name) event.key.keysym.sym = key.code;
    return event;
}

/// Whether the control shows lit ("yes", selected) or unlit ("no") as the step's argument asks.
bool selectedAsAsked(fw::extension::CCControl& control, std::string const& asked) {
    return control.isSelected() == (asked == "yes");
}

/// What the window system sends when the user closes the window (its close button, the window
/// manager's close).
SDL_Event windowCloseRequest() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    return event;
}

/// Whether the TABLE and ROW arguments (the first two) are both numbers from 1.
bool tableAndRow(std::vector<std::string> const& a) {
    return std::atoi(a[0].c_str()) > 0 && std::atoi(a[1].c_str()) > 0;
}

// Queues text as the window system would deliver it: text events of at most the event's capacity,
// each holding whole UTF-8 characters.
void queueText(std::string const& text) {
    const size_t capacity = sizeof(SDL_TextInputEvent::text) - 1;
    for (size_t at = 0; at < text.size();) {
        size_t end = fw::utf8CutBefore(text, at + capacity);
        // Stray continuation bytes with no character start in reach go as they are.
        if (end <= at) end = std::min(text.size(), at + capacity);
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::memcpy(event.text.text, text.data() + at, end - at);
        SDL_PushEvent(&event);
        at = end;
    }
}

/// Whether a label showing `text` is visible in the tree under `node` (the node itself included).
bool showsText(fw::CCNode* node, std::string const& text) {
    if (!node || !node->isVisible()) return false;
    if (auto* label = dynamic_cast<fw::CCLabelProtocol*>(node)) {
        if (label->getString() && text == label->getString()) return true;
    }
    fw::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (showsText(dynamic_cast<fw::CCNode*>(children->objectAtIndex(i)), text)) return true;
    return false;
}

/// Whether `box` (null: no box at all) holds the text boxes' focus.
bool focusIs(fw::CCNode* box) {
    return RZ4TextBox::hasFocus == box;
}

double number(std::string const& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::string joined(std::vector<std::string> const& words) {
    std::string text;
    for (std::string const& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The commands
// ---------------------------------------------------------------------------------------------------

// A command of the script: a new command is one entry of `commands()`.
struct TestScript::Command {
    /// How the command paces the script.
    enum Pace {
        AT_ONCE,  ///< done in the tick that reaches it
        WAITS,    ///< keeps its place over ticks until its moment comes or its time-out passes
    };
    static constexpr size_t kAny = size_t(-1);        ///< no upper bound on the count of arguments
    static constexpr size_t kNoSeconds = size_t(-1);  ///< the time-out is the default one

    char const* word;
    char const* form;  ///< its arguments, as a script writes them ([...] optional)
    size_t least;      ///< the count of arguments: at least
    size_t most;       ///< at most
    Pace pace;
    size_t secondsAt;  ///< the argument that holds the time-out, when given
    char const* does;
    /// Runs the step once a tick; true when it is done.
    bool (*run)(TestScript& script, Step const& step);
    /// Checks the arguments further at load (names, positive numbers); null when the count suffices.
    bool (*accepts)(std::vector<std::string> const& a) = nullptr;
    /// Whether the arguments may be "quoted" to hold spaces (a backslash is no escape).
    bool quoted = false;
};

std::vector<TestScript::Command> const& TestScript::commands() {
    using C = Command;
    constexpr size_t kAny = C::kAny;
    constexpr size_t kNoSeconds = C::kNoSeconds;
    static const std::vector<Command> table = {
        {"wait-screen", "N [SECONDS]", 1, 2, C::WAITS, 1, "until the scene shows screen N",
         [](TestScript& s, Step const& step) {
             ScreenHost* scene = ScreenHost::current();
             if (scene && scene->getCurrentScreen() == std::atoi(step.arguments[0].c_str())) return true;
             if (s.timedOut(step)) s.fail(step, "screen " + step.arguments[0] + " did not show");
             return false;
         }},
        {"wait-node", "TAG [SECONDS]", 1, 2, C::WAITS, 1, "until the screen shown has a child with that tag",
         [](TestScript& s, Step const& step) {
             if (screenChild(std::atoi(step.arguments[0].c_str()))) return true;
             if (s.timedOut(step)) s.fail(step, "no node tagged " + step.arguments[0] + " showed");
             return false;
         }},
        {"wait-message", "TEXT...", 1, kAny, C::WAITS, kNoSeconds,
         "until a message box of the shown screen shows TEXT",
         [](TestScript& s, Step const& step) {
             if (screenMessage() == joined(step.arguments)) return true;
             if (s.timedOut(step))
                 s.fail(step, "the message \"" + joined(step.arguments) + "\" did not show");
             return false;
         }},
        {"wait-text", "TEXT...", 1, kAny, C::WAITS, kNoSeconds,
         "until a visible label of the shown screen shows TEXT",
         [](TestScript& s, Step const& step) {
             ScreenHost* scene = ScreenHost::current();
             if (showsText(scene ? scene->getCurrentLayer() : nullptr, joined(step.arguments))) return true;
             if (s.timedOut(step)) s.fail(step, "the text \"" + joined(step.arguments) + "\" did not show");
             return false;
         }},
        {"wait-focus", "[ID]", 0, 1, C::WAITS, kNoSeconds,
         "until the text box with that id of the shown screen holds the focus; without ID, until none does "
         "(typed keys reach the program a frame later than taps)",
         [](TestScript& s, Step const& step) {
             fw::CCNode* box = step.arguments.empty() ? nullptr : screenComponent(step.arguments[0]);
             if ((box || step.arguments.empty()) && focusIs(box)) return true;
             if (s.timedOut(step)) s.fail(step, "the text box focus did not move as asked");
             return false;
         }},
        {"touch", "X Y", 2, 2, C::AT_ONCE, kNoSeconds, "a tap at view points (origin top-left, y down)",
         [](TestScript& s, Step const& step) {
             s.tap(float(number(step.arguments[0])), float(number(step.arguments[1])));
             return true;
         }},
        {"touch-node", "TAG", 1, 1, C::AT_ONCE, kNoSeconds,
         "a tap on the centre of the shown screen's child with that tag",
         [](TestScript& s, Step const& step) {
             fw::CCNode* node = screenChild(std::atoi(step.arguments[0].c_str()));
             if (!node) {
                 s.fail(step, "no node tagged " + step.arguments[0]);
                 return false;
             }
             s.tapNode(*node);
             return true;
         }},
        {"touch-id", "ID", 1, 1, C::AT_ONCE, kNoSeconds,
         "a tap on the centre of the shown screen's component with that id",
         [](TestScript& s, Step const& step) {
             fw::CCNode* node = screenComponent(step.arguments[0]);
             if (!node) {
                 s.fail(step, "no component \"" + step.arguments[0] + "\"");
                 return false;
             }
             s.tapNode(*node);
             return true;
         }},
        {"drag", "X1 Y1 X2 Y2 [STEPS]", 4, 5, C::WAITS, kNoSeconds,
         "press at X1 Y1, move to X2 Y2 in STEPS moves (default 10), one a frame, then release",
         [](TestScript& s, Step const& step) { return s.dragFrame(step); },
         [](std::vector<std::string> const& a) { return a.size() < 5 || std::atoi(a[4].c_str()) > 0; }},
        {"wait-wizard", "NAME [SECONDS]", 1, 2, C::WAITS, 1,
         "until the unit's wizard state, as the scene has it, reads NAME",
         [](TestScript& s, Step const& step) {
             OV4GuiSVString* state =
                 MainScene::_instance ? MainScene::_instance->getWizardStateSV() : nullptr;
             if (state) {
                 try {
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
         [](TestScript& s, Step const& step) { return s.valueArrived(step); }, nullptr, true},
        {"say-transfer-frames", "", 0, 0, C::AT_ONCE, kNoSeconds,
         "print \"script: transfer frames N\": the frames presented so far while transfers blocked",
         [](TestScript&, Step const&) {
             std::printf("script: transfer frames %lu\n", TransferPresenter::framesPresented());
             std::fflush(stdout);
             return true;
         }},
        {"screenshot-transfer", "FILE", 1, 1, C::AT_ONCE, kNoSeconds,
         "write the next frame presented while a transfer blocks (the script itself does not run then) "
         "as a PNG",
         [](TestScript&, Step const& step) {
             TransferPresenter::captureNextFrameTo(step.arguments[0]);
             return true;
         }},
        {"wait-update", "", 0, 0, C::WAITS, kNoSeconds,
         "until the shown screen's own update has run since this step began: its interval has passed on "
         "the scene's clock, and a frame more (a screen without one: a frame)",
         [](TestScript& s, Step const&) {
             // The screen's timer is stepped by the same frame times as this tick, so once they add
             // up to its interval it has fired, at the latest in the frame before this one.
             ScreenHost* scene = ScreenHost::current();
             ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
             const double interval = screen ? std::max(0.f, screen->updateInterval()) : 0.0;
             return s._sceneTime > 0.0 && s._sceneTimeBefore >= interval;
         }},
        {"wait-page", "NAME [SECONDS]", 1, 2, C::WAITS, 1,
         "until the wizard screen shows the page of the unit's wizard step NAME (MainMenu, SetupMenu, "
         "OptionsMenu, ManageTunings: the application's own pages)",
         [](TestScript& s, Step const& step) {
             ScreenHost* scene = ScreenHost::current();
             if (scene && scene->getCurrentScreen() == MainScene::SCREEN_WIZARD && scene->getCurrentLayer() &&
                 pageName(scene->getCurrentWizardState()) == step.arguments[0])
                 return true;
             if (s.timedOut(step)) s.fail(step, "the wizard page " + step.arguments[0] + " did not show");
             return false;
         }},
        {"wait-shown", "TARGET [SECONDS]", 1, 2, C::WAITS, 1,
         "until TARGET of the shown screen (as for wait-enabled) shows: it and every parent visible",
         [](TestScript& s, Step const& step) {
             fw::CCNode* node = screenTarget(step.arguments[0]);
             if (node && shown(*node)) return true;
             if (s.timedOut(step)) s.fail(step, step.arguments[0] + " did not show");
             return false;
         }},
        {"wait-meter", "ID PERCENT [SECONDS]", 2, 3, C::WAITS, 2,
         "until the meter with that id of the shown screen shows and stands at PERCENT or more (a "
         "firmware download's meter stops at 99 while the image is checked)",
         [](TestScript& s, Step const& step) {
             auto* meter = dynamic_cast<RZ4Meter*>(screenComponent(step.arguments[0]));
             const float wanted = float(std::atof(step.arguments[1].c_str())) / 100.f;
             if (meter && shown(*meter) && meter->getPercentValue() >= wanted) return true;
             if (s.timedOut(step)) s.fail(step, step.arguments[0] + " did not reach " + step.arguments[1]);
             return false;
         }},
        {"wait-enabled", "TARGET [SECONDS]", 1, 2, C::WAITS, 1,
         "until the control TARGET of the shown screen (a number: its child with that tag; otherwise the "
         "component with that id) shows (it and every parent visible) and is enabled",
         [](TestScript& s, Step const& step) {
             auto* control = dynamic_cast<fw::extension::CCControl*>(screenTarget(step.arguments[0]));
             if (control && shown(*control) && control->isEnabled()) return true;
             if (s.timedOut(step)) s.fail(step, step.arguments[0] + " did not show enabled");
             return false;
         }},
        {"wait-selected", "TARGET yes|no [SECONDS]", 2, 3, C::WAITS, 2,
         "until the control TARGET of the shown screen (as for wait-enabled) shows and is lit (selected) "
         "with yes, or shows and is not with no",
         [](TestScript& s, Step const& step) {
             auto* control = dynamic_cast<fw::extension::CCControl*>(screenTarget(step.arguments[0]));
             if (control && shown(*control) && selectedAsAsked(*control, step.arguments[1])) return true;
             if (s.timedOut(step))
                 s.fail(step, step.arguments[0] + " did not show selected: " + step.arguments[1]);
             return false;
         },
         [](std::vector<std::string> const& a) { return a[1] == "yes" || a[1] == "no"; }},
        {"touch-row", "TABLE ROW", 2, 2, C::WAITS, 2,
         "once row ROW (1 for the first) of the shown screen's list table TABLE (1 for the first in the "
         "order its nodes are drawn) shows in view, with the table's changes drawn, a tap on its centre",
         [](TestScript& s, Step const& step) { return s.rowTapped(step); }, tableAndRow},
        {"wait-row", "TABLE ROW [SECONDS]", 2, 3, C::WAITS, 2,
         "until that table's row ROW is selected and the table has drawn every change of its rows (the "
         "table shows, and no row waits for its cell)",
         [](TestScript& s, Step const& step) {
             std::vector<std::string> const& a = step.arguments;
             fw::extension::CCTableView* table = screenTable(std::atoi(a[0].c_str()));
             auto* rows = table ? dynamic_cast<TableDataSource*>(table->getDataSource()) : nullptr;
             bool drawn = rows && shown(*table) && !rows->dirty &&
                          rows->selectedIndex == unsigned(std::atoi(a[1].c_str()) - 1);
             for (size_t i = 0; drawn && i < rows->rows.size(); ++i) drawn = !rows->rows[i]->dirty;
             if (drawn) return true;
             if (s.timedOut(step))
                 s.fail(step, "row " + a[1] + " of table " + a[0] + " did not show selected");
             return false;
         },
         tableAndRow},
        {"wait-dialog", "[SECONDS]", 0, 1, C::WAITS, 0, "until a dialog of the shown screen shows, faded in",
         [](TestScript& s, Step const& step) {
             if (dialogSettled(true)) return true;
             if (s.timedOut(step)) s.fail(step, "no dialog showed");
             return false;
         }},
        {"wait-no-dialog", "[SECONDS]", 0, 1, C::WAITS, 0,
         "until no dialog of the shown screen shows, the last faded out",
         [](TestScript& s, Step const& step) {
             if (dialogSettled(false)) return true;
             if (s.timedOut(step)) s.fail(step, "a dialog still shows");
             return false;
         }},
        {"touch-tile", "NAME [SECONDS]", 1, 2, C::WAITS, 1,
         "once the menu bar's tile NAME (Meters, Info, Utilities, Presets, Wizard or Home) shows, a tap on "
         "it",
         [](TestScript& s, Step const& step) {
             // The menu bar shows its tiles only once the scene has settled on a screen after its start.
             MenuBarLayer* bar = MainScene::_instance ? MainScene::_instance->getMenuBar() : nullptr;
             for (Tile const& tile : kTiles) {
                 if (step.arguments[0] != tile.name) continue;
                 fw::CCNode* sprite = bar ? bar->getSprite(tile.sprite) : nullptr;
                 if (sprite && shown(*sprite)) {
                     s.tapNode(*sprite);
                     return true;
                 }
             }
             if (s.timedOut(step)) s.fail(step, "no " + step.arguments[0] + " tile shows");
             return false;
         },
         [](std::vector<std::string> const& a) {
             return std::any_of(std::begin(kTiles), std::end(kTiles),
                                [&](Tile const& t) { return a[0] == t.name; });
         }},
        {"wait", "SECONDS", 1, 1, C::WAITS, kNoSeconds,
         "let that much time pass: for what no one event marks (a text that must stay, something that "
         "must not come, streamed meter readings)",
         [](TestScript& s, Step const& step) {
             return std::chrono::duration<double>(Clock::now() - s._stepStarted).count() >=
                    number(step.arguments[0]);
         }},
        {"screenshot", "FILE", 1, 1, C::WAITS, kNoSeconds, "write the next frame as a PNG",
         [](TestScript& s, Step const& step) {
             auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView());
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
             s._captureRequested = false;
             view->capturedFrame().savePng(step.arguments[0]);
             return true;
         }},
        {"screenshot-pair", "SHOWN FULL", 2, 2, C::WAITS, kNoSeconds,
         "at the start of the next tick, before anything changes: write the frame on screen as the last "
         "step left it to SHOWN, then draw the same state afresh and write that to FULL (the two must "
         "agree when frames are drawn only on change)",
         [](TestScript& s, Step const& step) {
             auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView());
             if (!view) {
                 s.fail(step, "no window to take a screenshot of");
                 return false;
             }
             // The script's tick runs first in a step, so the state is the one the last step drew
             // or left undrawn, as long as no earlier step of this tick changed it.
             if (!s._firstStepOfTick || view->presentedFrame().empty()) return false;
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
         [](TestScript& s, Step const& step) {
             if (!writeFrames(step.arguments[0]))
                 s.fail(step, "cannot write the frames to " + step.arguments[0]);
             return true;
         }},
        {"say", "TEXT...", 0, kAny, C::AT_ONCE, kNoSeconds,
         "print \"script: TEXT\" on standard output, at once",
         [](TestScript&, Step const& step) {
             std::printf("script: %s\n", joined(step.arguments).c_str());
             std::fflush(stdout);
             return true;
         }},
        {"type", "TEXT...", 1, kAny, C::AT_ONCE, kNoSeconds,
         "the window system delivers TEXT (UTF-8) as typed text",
         [](TestScript&, Step const& step) {
             queueText(joined(step.arguments));
             return true;
         }},
        {"key", "NAME", 1, 1, C::AT_ONCE, kNoSeconds, "a press of return, escape, tab or backspace",
         [](TestScript&, Step const& step) {
             SDL_Event event = keyPress(step.arguments[0]);
             SDL_PushEvent(&event);
             return true;
         },
         namesKey},
        {"key-after", "SECONDS NAME", 2, 2, C::AT_ONCE, kNoSeconds,
         "that press, SECONDS from now, even while a transfer blocks the script (the next step follows at "
         "once)",
         [](TestScript& s, Step const& step) {
             SDL_Event event = keyPress(step.arguments[1]);
             // SDL's event queue takes events from any thread; a transfer's presenter reads them
             // while the script itself waits for that transfer to end.
             if (s._delayedKey.joinable()) s._delayedKey.join();
             const auto delay = std::chrono::duration<double>(number(step.arguments[0]));
             s._delayedKey = std::thread([event, delay]() mutable {
                 std::this_thread::sleep_for(delay);
                 SDL_PushEvent(&event);
             });
             return true;
         },
         namesKey},
        {"close-window", "", 0, 0, C::AT_ONCE, kNoSeconds,
         "the window system asks to close the window, as its close button does (no step after it runs)",
         [](TestScript& s, Step const&) {
             SDL_Event event = windowCloseRequest();
             SDL_PushEvent(&event);
             s._next = s._steps.size();
             return false;
         }},
        {"quit", "", 0, 0, C::AT_ONCE, kNoSeconds, "end the application (exit code 0 unless a step failed)",
         [](TestScript& s, Step const&) {
             fw::CCDirector::sharedDirector()->end();
             s._next = s._steps.size();
             return false;
         }},
    };
    return table;
}

TestScript::Command const* TestScript::command(std::string const& word) {
    for (Command const& c : commands())
        if (word == c.word) return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Loading and running
// ---------------------------------------------------------------------------------------------------

TestScript::TestScript() = default;

TestScript* TestScript::load(std::string const& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("script: cannot read " + file);
    auto* script = new TestScript();
    script->autorelease();
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        Step step;
        step.line = line;
        if (!(words >> step.word)) continue;
        const std::string where = "script: line " + std::to_string(line) + ": ";
        step.command = command(step.word);
        if (!step.command) {
            std::string known;
            for (Command const& c : commands()) known += (known.empty() ? "" : ", ") + std::string(c.word);
            throw std::runtime_error(where + "no command \"" + step.word + "\"; the commands are " + known);
        }
        Command const& c = *step.command;
        if (c.quoted)
            for (std::string argument; words >> std::quoted(argument, '"', '\x01');)
                step.arguments.push_back(argument);
        else
            for (std::string argument; words >> argument;) step.arguments.push_back(argument);
        const std::string form = std::string(c.word) + (*c.form ? " " : "") + c.form;
        const size_t first = text.find_first_not_of(" \t");
        const std::string stepText = text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
        if (step.arguments.size() < c.least || step.arguments.size() > c.most)
            throw std::runtime_error(where + "\"" + stepText + "\": a wrong count of arguments (" +
                                     std::to_string(step.arguments.size()) + "); the command is \"" + form +
                                     "\"");
        if (c.accepts && !c.accepts(step.arguments))
            throw std::runtime_error(where + "cannot read \"" + stepText + "\"; the command is \"" + form +
                                     "\": " + c.does);
        script->_steps.push_back(step);
    }
    return script;
}

TestScript::~TestScript() {
    if (_delayedKey.joinable()) _delayedKey.join();
}

void TestScript::install() {
    fw::CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(TestScript::tick),
                                                                       this, 0.f, false);
}

void TestScript::tick(float dt) {
    _firstStepOfTick = true;
    // The frame that began a step does not count for it: the step came after that frame's time.
    _sceneTimeBefore = _sceneTime;
    if (_stepBegun) _sceneTime += double(dt);
    if (auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView())) {
        const bool pairs = std::any_of(_steps.begin(), _steps.end(),
                                       [](Step const& s) { return s.word == "screenshot-pair"; });
        if (pairs && !view->keepsPresentedFrames()) {
            view->keepPresentedFrames(true);
            fw::CCDirector::sharedDirector()->setNeedsRedraw();  // so that a shown frame is kept
        }
    }
    while (_next < _steps.size()) {
        Step const& step = _steps[_next];
        if (!_stepBegun) {
            _stepStarted = Clock::now();
            _sceneTime = _sceneTimeBefore = 0.0;
            _stepBegun = true;
        }
        bool done = false;
        try {
            done = step.command->run(*this, step);
        } catch (std::exception const& e) {
            fail(step, e.what());
            return;
        }
        if (!done) return;
        ++_next;
        _stepBegun = false;
        _firstStepOfTick = false;
    }
}

bool TestScript::rowTapped(Step const& step) {
    // The tap waits until the row's cell is in view with the table's changes drawn.
    std::vector<std::string> const& a = step.arguments;
    fw::extension::CCTableView* table = screenTable(std::atoi(a[0].c_str()));
    auto* rows = table ? dynamic_cast<TableDataSource*>(table->getDataSource()) : nullptr;
    const unsigned int row = unsigned(std::atoi(a[1].c_str()) - 1);
    bool drawn = rows && shown(*table) && !rows->dirty && row < rows->rows.size();
    for (size_t i = 0; drawn && i < rows->rows.size(); ++i) drawn = !rows->rows[i]->dirty;
    fw::extension::CCTableViewCell* cell = drawn ? table->cellAtIndex(row) : nullptr;
    if (cell) {
        // Every row of a list table is as high as the others.
        const float height = table->getContainer()->getContentSize().height / float(rows->rows.size());
        const fw::CCPoint centre = table->getContainer()->convertToWorldSpace(fw::CCPoint(
            cell->getPositionX() + table->getViewSize().width * 0.5f, cell->getPositionY() + height * 0.5f));
        const fw::CCPoint corner = table->convertToWorldSpace(fw::CCPoint(0.f, 0.f));
        if (centre.y >= corner.y && centre.y <= corner.y + table->getViewSize().height) {
            tap(centre.x, fw::CCDirector::sharedDirector()->getWinSize().height - centre.y);
            return true;
        }
    }
    if (timedOut(step)) fail(step, "row " + a[1] + " of table " + a[0] + " did not show");
    return false;
}

bool TestScript::dialogSettled(bool showing) {
    // A dialog's only action is its fade.
    ScreenHost* scene = ScreenHost::current();
    ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
    fw::CCArray* children = screen ? screen->getChildren() : nullptr;
    bool fading = false;
    bool shows = false;
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* dialog = dynamic_cast<RZ4Dialog*>(children->objectAtIndex(i))) {
            fading = fading || dialog->numberOfRunningActions() > 0;
            shows = shows || (dialog->isShown() && shown(*dialog));
        }
    return !fading && shows == showing;
}

bool TestScript::valueArrived(Step const& step) {
    std::vector<std::string> const& a = step.arguments;
    if (!_valueWatch) {
        Tarnhollow::ControllerManager* manager = ControlLayer::getCtrlMgr();
        if (!manager) {
            fail(step, "no device link");
            return false;
        }
        Tarnhollow::NetPath path;
        path.parse(a[0], Tarnhollow::NetPath::NP_CONSOLE, false);
        path.setNode(ControlLayer::_deviceDefinition.address);
        _valueWatch = std::make_unique<Tarnhollow::GuiSVCallback>();
        // The callback does nothing: the step reads the mirror each tick, and registering is what
        // subscribes when no control of the screen has.
        _valueWatch->create(manager->getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType),
                            [](Tarnhollow::GuiSV&, Tarnhollow::SV_ASPECT_TYPE) {});
        _valueWatch->subscribe(Tarnhollow::SV_ASPECT_STRING);
    }
    Tarnhollow::GuiSV& mirror = *_valueWatch->getSV();
    if (_valueFrames > 0 || (mirror.isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING) &&
                             mirror.getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() == a[1])) {
        // What the scene derives from the value may only show at its next update, which can come
        // after this tick in a frame: two more frames make sure it has.
        if (++_valueFrames <= 2) return false;
        _valueFrames = 0;
        _valueWatch.reset();
        return true;
    }
    if (timedOut(step)) {
        std::string held = "nothing";
        if (mirror.isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING))
            held = "\"" + mirror.getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() + "\"";
        fail(step, a[0] + " did not reach \"" + a[1] + "\" (it holds " + held + ")");
    }
    return false;
}

bool TestScript::timedOut(Step const& step) const {
    assert(step.command->pace == Command::WAITS && "only a step that waits can time out");
    const size_t at = step.command->secondsAt;
    const double limit = at < step.arguments.size() ? number(step.arguments[at]) : kDefaultWait;
    return std::chrono::duration<double>(Clock::now() - _stepStarted).count() > limit;
}

void TestScript::fail(Step const& step, std::string const& why) {
    diag::errorf("script: line %d (%s): %s\n", step.line, step.word.c_str(), why.c_str());
    _failed = true;
    _next = _steps.size();
    _valueWatch.reset();
    _valueFrames = 0;
    fw::CCDirector::sharedDirector()->end();
}

void TestScript::toFrame(float viewX, float viewY, float& x, float& y) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    const fw::CCRect viewport = view->getViewPortRect();
    const fw::CCSize design = view->getDesignResolutionSize();
    x = viewport.origin.x + viewX * view->getScaleX();
    y = view->getFrameSize().height - (viewport.origin.y + (design.height - viewY) * view->getScaleY());
}

void TestScript::tap(float viewX, float viewY) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    float x = 0.f;
    float y = 0.f;
    toFrame(viewX, viewY, x, y);
    const int id = ++_touchId;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

bool TestScript::dragFrame(Step const& step) {
    std::vector<std::string> const& a = step.arguments;
    const float x1 = float(number(a[0]));
    const float y1 = float(number(a[1]));
    const int moves = a.size() > 4 ? std::atoi(a[4].c_str()) : 10;
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    float x = 0.f;
    float y = 0.f;
    if (_dragMoves < 0) {
        toFrame(x1, y1, x, y);
        ++_touchId;
        view->handleTouchesBegin(1, &_touchId, &x, &y);
        _dragMoves = 0;
        return false;
    }
    const float along = float(std::min(_dragMoves + 1, moves)) / float(moves);
    toFrame(x1 + (float(number(a[2])) - x1) * along, y1 + (float(number(a[3])) - y1) * along, x, y);
    if (_dragMoves < moves) {
        view->handleTouchesMove(1, &_touchId, &x, &y);
        ++_dragMoves;
        return false;
    }
    view->handleTouchesEnd(1, &_touchId, &x, &y);
    _dragMoves = -1;
    return true;
}

void TestScript::tapNode(fw::CCNode& node) {
    const fw::CCSize size = node.getContentSize();
    const fw::CCPoint centre = node.convertToWorldSpace(fw::CCPoint(size.width * 0.5f, size.height * 0.5f));
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    tap(centre.x, design.height - centre.y);
}

fw::CCNode* TestScript::screenComponent(std::string const& id) {
    ScreenHost* scene = ScreenHost::current();
    ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
    if (!screen) return nullptr;
    auto it = screen->components->find(id);
    return it == screen->components->end() ? nullptr : it->second;
}

fw::CCNode* TestScript::screenTarget(std::string const& target) {
    if (!target.empty() &&
        std::all_of(target.begin(), target.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return screenChild(std::atoi(target.c_str()));
    return screenComponent(target);
}

fw::extension::CCTableView* TestScript::screenTable(int number) {
    ScreenHost* scene = ScreenHost::current();
    std::vector<fw::extension::CCTableView*> tables;
    collectTables(scene ? scene->getCurrentLayer() : nullptr, tables);
    return number >= 1 && size_t(number) <= tables.size() ? tables[size_t(number - 1)] : nullptr;
}

bool TestScript::shown(fw::CCNode& node) {
    for (fw::CCNode* n = &node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

std::string TestScript::screenMessage() {
    ScreenHost* scene = ScreenHost::current();
    ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
    fw::CCArray* children = screen ? screen->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* box = dynamic_cast<RZ4MessageBox*>(children->objectAtIndex(i));
        if (!box || !box->isActive() || !box->isVisible()) continue;
        fw::CCString* title = box->getTitleForState(fw::extension::CCControlStateNormal);
        if (title) return title->getCString();
    }
    return {};
}

bool TestScript::writeFrames(std::string const& file) {
    ScreenHost* scene = ScreenHost::current();
    ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
    if (!screen) return false;
    std::ofstream out(file);
    const float height = fw::CCDirector::sharedDirector()->getWinSize().height;
    std::map<fw::CCNode const*, std::string> names;
    auto write = [&](std::string const& name, fw::CCNode& node) {
        const fw::CCSize size = node.getContentSize();
        const fw::CCPoint a = node.convertToWorldSpace(fw::CCPoint(0.f, 0.f));
        const fw::CCPoint b = node.convertToWorldSpace(fw::CCPoint(size.width, size.height));
        bool shows = true;
        for (fw::CCNode* n = &node; n && shows; n = n->getParent()) shows = n->isVisible();
        out << name << ' ' << std::min(a.x, b.x) << ' ' << height - std::max(a.y, b.y) << ' '
            << std::abs(b.x - a.x) << ' ' << std::abs(b.y - a.y) << ' ' << (shows ? 1 : 0);
    };
    if (screen->components)
        for (auto const& [id, node] : *screen->components)
            if (node) {
                write(id, *node);
                out << '\n';
                names.emplace(node, id);
            }
    // Screens built without a panel file name their parts by tag.
    fw::CCArray* children = screen->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* node = dynamic_cast<fw::CCNode*>(children->objectAtIndex(i));
        if (node && node->getTag() >= 0) {
            write("#" + std::to_string(node->getTag()), *node);
            out << '\n';
            names.emplace(node, "#" + std::to_string(node->getTag()));
        }
    }
    // The texts, with the component each belongs to: a picture's marker must leave them readable,
    // and a component's frame must hold the texts it draws.
    std::function<void(fw::CCNode*)> texts = [&](fw::CCNode* node) {
        auto* label = dynamic_cast<fw::CCLabelProtocol*>(node);
        if (label && label->getString() && *label->getString()) {
            std::string owner = "-";
            for (fw::CCNode* n = node; n && n != screen; n = n->getParent()) {
                auto found = names.find(n);
                if (found != names.end()) {
                    owner = found->second;
                    break;
                }
            }
            std::string shown = label->getString();
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            write("text", *node);
            out << ' ' << owner << ' ' << shown << '\n';
        }
        fw::CCArray* below = node->getChildren();
        for (unsigned int i = 0; below && i < below->count(); ++i)
            if (auto* child = dynamic_cast<fw::CCNode*>(below->objectAtIndex(i))) texts(child);
    };
    texts(screen);
    return bool(out.flush());
}

fw::CCNode* TestScript::screenChild(int tag) {
    ScreenHost* scene = ScreenHost::current();
    ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
    return screen ? screen->getChildByTag(tag) : nullptr;
}
