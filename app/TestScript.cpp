#include "TestScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCNode.h"
#include "CCScheduler.h"
#include "ControlLayer.h"
#include "EAGLView.h"
#include "MainScene.h"

namespace {

constexpr double kDefaultWait = 30.0;

// The number of arguments each step takes: at least, at most.
struct Form {
    char const* word;
    size_t least;
    size_t most;
};
constexpr Form kForms[] = {
    {"wait-screen", 1, 2}, {"wait-node", 1, 2},    {"touch", 2, 2},
    {"touch-node", 1, 1},  {"touch-id", 1, 1},     {"wait", 1, 1},
    {"screenshot", 1, 1},  {"say", 0, size_t(-1)}, {"quit", 0, 0},
    {"screenshot-pair", 2, 2},
};

double number(std::string const& text) {
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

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
        for (std::string argument; words >> argument;) step.arguments.push_back(argument);
        bool known = false;
        for (Form const& form : kForms) {
            if (step.word != form.word) continue;
            known = step.arguments.size() >= form.least && step.arguments.size() <= form.most;
        }
        if (!known)
            throw std::runtime_error("script: line " + std::to_string(line) + ": cannot read \"" + text +
                                     "\"");
        script->_steps.push_back(step);
    }
    return script;
}

void TestScript::install() {
    fw::CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(TestScript::tick),
                                                                       this, 0.f, false);
}

void TestScript::tick(float) {
    _firstStepOfTick = true;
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
        MainScene* scene = MainScene::_instance;
        if (scene && scene->currentScreen == std::atoi(a[0].c_str())) return true;
        if (timedOut(step, kDefaultWait)) fail(step, "screen " + a[0] + " did not show");
        return false;
    }
    if (step.word == "wait-node") {
        if (screenChild(std::atoi(a[0].c_str()))) return true;
        if (timedOut(step, kDefaultWait)) fail(step, "no node tagged " + a[0] + " showed");
        return false;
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
    if (step.word == "say") {
        std::string text;
        for (std::string const& word : a) text += (text.empty() ? "" : " ") + word;
        std::printf("script: %s\n", text.c_str());
        std::fflush(stdout);
        return true;
    }
    // quit
    fw::CCDirector::sharedDirector()->end();
    _next = _steps.size();
    return false;
}

bool TestScript::timedOut(Step const& step, double defaultSeconds) const {
    const double limit = step.arguments.size() > 1 ? number(step.arguments[1]) : defaultSeconds;
    return std::chrono::duration<double>(Clock::now() - _stepStarted).count() > limit;
}

void TestScript::fail(Step const& step, std::string const& why) {
    std::fprintf(stderr, "script: line %d (%s): %s\n", step.line, step.word.c_str(), why.c_str());
    _failed = true;
    _next = _steps.size();
    fw::CCDirector::sharedDirector()->end();
}

void TestScript::tap(float viewX, float viewY) {
    fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
    const fw::CCRect viewport = view->getViewPortRect();
    const fw::CCSize design = view->getDesignResolutionSize();
    const float x = viewport.origin.x + viewX * view->getScaleX();
    const float y =
        view->getFrameSize().height - (viewport.origin.y + (design.height - viewY) * view->getScaleY());
    const int id = ++_touchId;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

void TestScript::tapNode(fw::CCNode& node) {
    const fw::CCSize size = node.getContentSize();
    const fw::CCPoint centre = node.convertToWorldSpace(fw::CCPoint(size.width * 0.5f, size.height * 0.5f));
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    tap(centre.x, design.height - centre.y);
}

fw::CCNode* TestScript::screenComponent(std::string const& id) {
    MainScene* scene = MainScene::_instance;
    ControlLayer* screen = scene ? scene->currentLayer : nullptr;
    if (!screen) return nullptr;
    auto it = screen->components->find(id);
    return it == screen->components->end() ? nullptr : it->second;
}

fw::CCNode* TestScript::screenChild(int tag) {
    MainScene* scene = MainScene::_instance;
    ControlLayer* screen = scene ? scene->currentLayer : nullptr;
    return screen ? screen->getChildByTag(tag) : nullptr;
}
