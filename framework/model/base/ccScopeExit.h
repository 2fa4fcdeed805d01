// ccScopeExit: runs a function when the scope ends, also when an exception leaves it.
//
// The dispatchers, the scheduler and nodes walking their children keep busy counts while they walk
// their lists; this puts the counts back and applies deferred changes even when a callback throws.
#pragma once

#include <utility>

namespace fw {

template <typename Fn>
class ccScopeExit {
public:
    explicit ccScopeExit(Fn fn) : m_fn(std::move(fn)) {}
    ~ccScopeExit() { m_fn(); }
    ccScopeExit(const ccScopeExit&) = delete;
    ccScopeExit& operator=(const ccScopeExit&) = delete;

private:
    Fn m_fn;
};

}  // namespace fw
