#include "app/TestScript.h"

#include <SDL2/SDL_events.h>

#include <algorithm>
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
#include "core/Diagnostics.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/CCString.h"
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

// The number of arguments each step takes: at least, at most.
struct Form {
    char const* word;
    size_t least;
    size_t most;
};
constexpr Form kForms[] = {
    {"wait-screen", 1, 2}, {"wait-node", 1, 2},     {"touch", 2, 2},      {"touch-node", 1, 1},
    {"touch-id", 1, 1},    {"wait", 1, 1},          {"screenshot", 1, 1}, {"say", 0, size_t(-1)},
    {"quit", 0, 0},        {"type", 1, size_t(-1)}, {"key", 1, 1},        {"wait-message", 1, size_t(-1)},
    {"drag", 4, 5},        {"wait-wizard", 1, 2},
    {"screenshot-pair", 2, 2}, {"wait-text", 1, size_t(-1)}, {"say-transfer-frames", 0, 0},
    {"screenshot-transfer", 1, 1}, {"frames", 1, 1}, {"key-after", 2, 2},
    {"wait-value", 2, 3},   {"wait-page", 1, 2},  {"wait-enabled", 1, 2},
    {"touch-row", 2, 2},    {"wait-row", 2, 3},     {"touch-tile", 1, 1},
    {"wait-dialog", 0, 1},  {"wait-update", 0, 0},  {"wait-shown", 1, 2},  {"wait-no-dialog", 0, 1},
};

// The menu bar's tiles, by the name a script uses.
struct Tile {
    char const* name;
    MenuBarLayer::Sprites sprite;
};
constexpr Tile kTiles[] = {
    {"Meters", MenuBarLayer::Meters},       {"Info", MenuBarLayer::Info},     {"Utilities", MenuBarLayer::Utilities},
    {"Presets", MenuBarLayer::Presets},     {"Wizard", MenuBarLayer::Wizard}, {"Home", MenuBarLayer::Home},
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

// Queues text as the window system would deliver it: text events of at most the event's capacity,
// each holding whole UTF-8 characters.
void queueText(std::string const& text) {
    const size_t capacity = sizeof(SDL_TextInputEvent::text) - 1;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + capacity);
        while (end < text.size() && end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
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

double number(std::string const& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::string joined(std::vector<std::string> const& words) {
    std::string text;
    for (std::string const& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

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
        // Paths and values hold spaces: this step's words may be quoted (a backslash is no escape).
        if (step.word == "wait-value")
            for (std::string argument; words >> std::quoted(argument, '"', '\x01');)
                step.arguments.push_back(argument);
        else
            for (std::string argument; words >> argument;) step.arguments.push_back(argument);
        bool known = false;
        for (Form const& form : kForms) {
            if (step.word != form.word) continue;
            known = step.arguments.size() >= form.least && step.arguments.size() <= form.most;
        }
        if (known && (step.word == "key" || step.word == "key-after"))
            known = std::any_of(std::begin(kKeys), std::end(kKeys),
                                [&](Key const& key) { return step.arguments.back() == key.name; });
        if (known && step.word == "drag" && step.arguments.size() == 5)
            known = std::atoi(step.arguments[4].c_str()) > 0;
        if (known && (step.word == "touch-row" || step.word == "wait-row"))
            known = std::atoi(step.arguments[0].c_str()) > 0 && std::atoi(step.arguments[1].c_str()) > 0;
        if (known && step.word == "touch-tile")
            known = std::any_of(std::begin(kTiles), std::end(kTiles),
                                [&](Tile const& tile) { return step.arguments[0] == tile.name; });
        if (!known)
            throw std::runtime_error("script: line " + std::to_string(line) + ": cannot read \"" + text +
                                     "\"");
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
            done = run(step);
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

bool TestScript::run(Step const& step) {
    std::vector<std::string> const& a = step.arguments;
    if (step.word == "wait-screen") {
        ScreenHost* scene = ScreenHost::current();
        if (scene && scene->getCurrentScreen() == std::atoi(a[0].c_str())) return true;
        if (timedOut(step, kDefaultWait)) fail(step, "screen " + a[0] + " did not show");
        return false;
    }
    if (step.word == "wait-node") {
        if (screenChild(std::atoi(a[0].c_str()))) return true;
        if (timedOut(step, kDefaultWait)) fail(step, "no node tagged " + a[0] + " showed");
        return false;
    }
    if (step.word == "wait-message") {
        if (screenMessage() == joined(a)) return true;
        // Every argument is the text, so the default time-out holds.
        if (std::chrono::duration<double>(Clock::now() - _stepStarted).count() > kDefaultWait)
            fail(step, "the message \"" + joined(a) + "\" did not show");
        return false;
    }
    if (step.word == "wait-text") {
        ScreenHost* scene = ScreenHost::current();
        if (showsText(scene ? scene->getCurrentLayer() : nullptr, joined(a))) return true;
        if (std::chrono::duration<double>(Clock::now() - _stepStarted).count() > kDefaultWait)
            fail(step, "the text \"" + joined(a) + "\" did not show");
        return false;
    }
    if (step.word == "screenshot-transfer") {
        TransferPresenter::captureNextFrameTo(a[0]);
        return true;
    }
    if (step.word == "say-transfer-frames") {
        std::printf("script: transfer frames %lu\n", TransferPresenter::framesPresented());
        std::fflush(stdout);
        return true;
    }
    if (step.word == "touch") {
        tap(float(number(a[0])), float(number(a[1])));
        return true;
    }
    if (step.word == "touch-node") {
        fw::CCNode* node = screenChild(std::atoi(a[0].c_str()));
        if (!node) {
            fail(step, "no node tagged " + a[0]);
            return false;
        }
        tapNode(*node);
        return true;
    }
    if (step.word == "touch-id") {
        fw::CCNode* node = screenComponent(a[0]);
        if (!node) {
            fail(step, "no component \"" + a[0] + "\"");
            return false;
        }
        tapNode(*node);
        return true;
    }
    if (step.word == "wait") {
        return std::chrono::duration<double>(Clock::now() - _stepStarted).count() >= number(a[0]);
    }
    if (step.word == "wait-update") {
        // The screen's timer is stepped by the same frame times as this tick, so once they add up
        // to its interval it has fired, at the latest in the frame before this one.
        ScreenHost* scene = ScreenHost::current();
        ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
        const double interval = screen ? std::max(0.f, screen->updateInterval()) : 0.0;
        return _sceneTime > 0.0 && _sceneTimeBefore >= interval;
    }
    if (step.word == "wait-page") {
        ScreenHost* scene = ScreenHost::current();
        if (scene && scene->getCurrentScreen() == MainScene::SCREEN_WIZARD && scene->getCurrentLayer() &&
            pageName(scene->getCurrentWizardState()) == a[0])
            return true;
        if (timedOut(step, kDefaultWait)) fail(step, "the wizard page " + a[0] + " did not show");
        return false;
    }
    if (step.word == "wait-enabled" || step.word == "wait-shown") {
        fw::CCNode* node = screenTarget(a[0]);
        auto* control = dynamic_cast<fw::extension::CCControl*>(node);
        if (step.word == "wait-shown" ? node && shown(*node) : control && shown(*control) && control->isEnabled())
            return true;
        if (timedOut(step, kDefaultWait))
            fail(step, a[0] + (step.word == "wait-shown" ? " did not show" : " did not show enabled"));
        return false;
    }
    if (step.word == "touch-row") {
        // The tap waits until the row's cell is in view with the table's changes drawn.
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
        if (timedOut(step, kDefaultWait, 2)) fail(step, "row " + a[1] + " of table " + a[0] + " did not show");
        return false;
    }
    if (step.word == "wait-row") {
        fw::extension::CCTableView* table = screenTable(std::atoi(a[0].c_str()));
        auto* rows = table ? dynamic_cast<TableDataSource*>(table->getDataSource()) : nullptr;
        bool drawn = rows && shown(*table) && !rows->dirty &&
                     rows->selectedIndex == unsigned(std::atoi(a[1].c_str()) - 1);
        for (size_t i = 0; drawn && i < rows->rows.size(); ++i) drawn = !rows->rows[i]->dirty;
        if (drawn) return true;
        if (timedOut(step, kDefaultWait, 2)) fail(step, "row " + a[1] + " of table " + a[0] + " did not show selected");
        return false;
    }
    if (step.word == "wait-dialog" || step.word == "wait-no-dialog") {
        // A dialog's only action is its fade.
        ScreenHost* scene = ScreenHost::current();
        ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
        fw::CCArray* children = screen ? screen->getChildren() : nullptr;
        bool fading = false;
        bool showing = false;
        for (unsigned int i = 0; children && i < children->count(); ++i)
            if (auto* dialog = dynamic_cast<RZ4Dialog*>(children->objectAtIndex(i))) {
                fading = fading || dialog->numberOfRunningActions() > 0;
                showing = showing || (dialog->isShown() && shown(*dialog));
            }
        if (!fading && showing == (step.word == "wait-dialog")) return true;
        if (timedOut(step, kDefaultWait, 0))
            fail(step, step.word == "wait-dialog" ? "no dialog showed" : "a dialog still shows");
        return false;
    }
    if (step.word == "touch-tile") {
        MenuBarLayer* bar = MainScene::_instance ? MainScene::_instance->getMenuBar() : nullptr;
        for (Tile const& tile : kTiles) {
            if (a[0] != tile.name) continue;
            fw::CCNode* sprite = bar ? bar->getSprite(tile.sprite) : nullptr;
            if (!sprite || !shown(*sprite)) {
                fail(step, "no " + a[0] + " tile shows");
                return false;
            }
            tapNode(*sprite);
        }
        return true;
    }
    if (step.word == "screenshot") {
        auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView());
        if (!view) {
            fail(step, "no window to take a screenshot of");
            return false;
        }
        // The frame asked for is drawn after this tick and kept at its swap; the next tick saves it.
        if (!_captureRequested) {
            view->captureNextFrame();
            _captureRequested = true;
            return false;
        }
        _captureRequested = false;
        view->capturedFrame().savePng(a[0]);
        return true;
    }
    if (step.word == "drag") return dragFrame(step);
    if (step.word == "wait-wizard") {
        OV4GuiSVString* state = MainScene::_instance ? MainScene::_instance->getWizardStateSV() : nullptr;
        if (state) {
            try {
                if (state->getValue() == a[0]) return true;
            } catch (std::exception const&) {
                // no value from the unit yet
            }
        }
        if (timedOut(step, kDefaultWait)) fail(step, "the unit's wizard did not reach " + a[0]);
        return false;
    }
    if (step.word == "wait-value") return valueArrived(step);
    if (step.word == "screenshot-pair") {
        auto* view = dynamic_cast<fw::EAGLView*>(fw::CCEGLView::sharedOpenGLView());
        if (!view) {
            fail(step, "no window to take a screenshot of");
            return false;
        }
        // The script's tick runs first in a step, so the state is the one the last step drew or
        // left undrawn, as long as no earlier step of this tick changed it.
        if (!_firstStepOfTick || view->presentedFrame().empty()) return false;
        view->presentedFrame().savePng(a[0]);
        view->captureNextFrame();
        fw::CCDirector::sharedDirector()->drawSceneAfresh();
        view->capturedFrame().savePng(a[1]);
        return true;
    }
    if (step.word == "frames") {
        if (!writeFrames(a[0])) fail(step, "cannot write the frames to " + a[0]);
        return true;
    }
    if (step.word == "say") {
        std::printf("script: %s\n", joined(a).c_str());
        std::fflush(stdout);
        return true;
    }
    if (step.word == "type") {
        queueText(joined(a));
        return true;
    }
    if (step.word == "key" || step.word == "key-after") {
        for (Key const& key : kKeys) {
            if (a.back() != key.name) continue;
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = key.code;
            if (step.word == "key") {
                SDL_PushEvent(&event);
                return true;
            }
            // SDL's event queue takes events from any thread; a transfer's presenter reads them
            // while the script itself waits for that transfer to end.
            if (_delayedKey.joinable()) _delayedKey.join();
            const auto delay = std::chrono::duration<double>(number(a[0]));
            _delayedKey = std::thread([event, delay]() mutable {
                std::this_thread::sleep_for(delay);
                SDL_PushEvent(&event);
            });
            return true;
        }
        fail(step, "no key named \"" + a.back() + "\"");
        return false;
    }
    // quit
    fw::CCDirector::sharedDirector()->end();
    _next = _steps.size();
    return false;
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
    if (timedOut(step, kDefaultWait, 2)) {
        std::string held = "nothing";
        if (mirror.isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING))
            held = "\"" + mirror.getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() + "\"";
        fail(step, a[0] + " did not reach \"" + a[1] + "\" (it holds " + held + ")");
    }
    return false;
}

bool TestScript::timedOut(Step const& step, double defaultSeconds, size_t secondsAt) const {
    const double limit =
        step.arguments.size() > secondsAt ? number(step.arguments[secondsAt]) : defaultSeconds;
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
    if (!target.empty() && std::all_of(target.begin(), target.end(), [](char c) { return c >= '0' && c <= '9'; }))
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
