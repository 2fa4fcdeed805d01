/*
 * Runs a parsed script inside the application's frame loop. Each tick carries on with the current
 * step and goes through the following ones until one is not done, so steps that finish at once
 * share a tick. The step functions reach back into the script for its clocks and its failure path.
 * A failure, whether reported by the step or thrown, moves the position past the last step and
 * ends the director, so nothing runs after it.
 */
#include "app/TestScript.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "app/ScriptParser.h"
#include "core/Diagnostics.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/model/runtime/CCScheduler.h"
#include "framework/platform/EAGLView.h"
#include "link/GuiSVCallback.h"

namespace {

// In seconds; used when a waiting step gives no time-out of its own.
constexpr double kDefaultWait = 30.0;

}  // namespace

// Defined here, as is the destructor, because the header only declares GuiSVCallback and the
// unique_ptr needs the full type to delete it.
TestScript::TestScript() = default;

TestScript* TestScript::load(std::string const& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("script: cannot read " + file);
    // Parsed before the script object is made, so a throw leaves nothing behind.
    std::vector<ScriptStep> steps = ScriptParser::parse(in, commands());
    auto* script = new TestScript();
    script->autorelease();
    script->_steps = std::move(steps);
    return script;
}

TestScript::~TestScript() = default;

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
                                       [](ScriptStep const& s) { return s.word == "screenshot-pair"; });
        // Must be on before the pair step is reached, because that step reads a frame presented
        // earlier.
        if (pairs && !view->keepsPresentedFrames()) {
            view->keepPresentedFrames(true);
            fw::CCDirector::sharedDirector()->setNeedsRedraw();  // so that a shown frame is kept
        }
    }
    while (_next < _steps.size()) {
        ScriptStep const& step = _steps[_next];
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
        // The step stays current and keeps its start time, so the next tick calls it again.
        if (!done) return;
        ++_next;
        _stepBegun = false;
        _firstStepOfTick = false;
    }
}

bool TestScript::timedOut(ScriptStep const& step) const {
    assert(step.command->pace == ScriptCommand::WAITS && "only a step that waits can time out");
    const size_t at = step.command->secondsAt;
    // Without a time-out column the index is the largest size_t, never below the count.
    // "wait-screen 5" gets 30 seconds, "wait-screen 5 10" gets 10.
    const double limit =
        at < step.arguments.size() ? std::strtod(step.arguments[at].c_str(), nullptr) : kDefaultWait;
    return std::chrono::duration<double>(Clock::now() - _stepStarted).count() > limit;
}

void TestScript::fail(ScriptStep const& step, std::string const& why) {
    diag::errorf("script: line %d (%s): %s\n", step.line, step.word.c_str(), why.c_str());
    _failed = true;
    // Later ticks find no step to run. The caller still has to return, since this does not leave
    // the step's function.
    _next = _steps.size();
    _valueWatch.reset();
    _valueFrames = 0;
    fw::CCDirector::sharedDirector()->end();
}
