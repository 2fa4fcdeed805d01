#include "shell/TransferProgress.h"

#include <chrono>
#include <exception>

#include "core/Diagnostics.h"

namespace {

struct State {
    TransferProgress::Presenter* presenter = nullptr;
    TransferProgress::Clock clock;
    bool active = false;
    bool presenting = false;  ///< inside present(): a report from within it is ignored
    bool shown = false;
    bool cancelled = false;  ///< the open scope's transfer is to stop
    std::string what;
    double last = 0.0;
};

State& state() {
    static State s;
    return s;
}

double now() {
    State& s = state();
    if (s.clock) return s.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void TransferProgress::setPresenter(Presenter* presenter) {
    state().presenter = presenter;
}

void TransferProgress::setClock(Clock clock) {
    state().clock = std::move(clock);
}

TransferProgress::Scope::Scope(std::string const& what) {
    State& s = state();
    if (s.active) return;
    _outer = true;
    s.active = true;
    s.shown = false;
    s.cancelled = false;
    s.what = what;
    s.last = now();
}

TransferProgress::Scope::~Scope() {
    if (!_outer) return;
    State& s = state();
    s.active = false;
    s.cancelled = false;
    if (!s.shown || !s.presenter) return;
    s.shown = false;
    // Runs while a transfer unwinds: nothing may escape.
    try {
        s.presenter->finish();
    } catch (std::exception const& e) {
        diag::errorf("Transfer progress: %s\n", e.what());
    } catch (...) {
    }
}

void TransferProgress::nowTransferring(std::string const& what) {
    State& s = state();
    if (s.active) s.what = what;
}

void TransferProgress::cancel() {
    State& s = state();
    if (s.active) s.cancelled = true;
}

bool TransferProgress::cancelled() {
    return state().cancelled;
}

bool TransferProgress::report(long long done, long long total) {
    State& s = state();
    if (!s.active || s.presenting || !s.presenter) return !s.cancelled;
    if (now() - s.last < kIntervalSeconds) return !s.cancelled;
    s.presenting = true;
    s.shown = true;
    // Called from inside libcurl: an exception must not cross it.
    try {
        s.presenter->present(s.what, total > 0 ? double(done) / double(total) : -1.0);
    } catch (std::exception const& e) {
        diag::errorf("Transfer progress: %s\n", e.what());
    } catch (...) {
    }
    s.presenting = false;
    // The interval runs between frames, however long presenting one took.
    s.last = now();
    return !s.cancelled;
}
