// ccDeferredEdits: the walks in progress over one list, and the edits of that list asked for
// meanwhile.
//
// A callback called from a walk (a child's onExit, a touch handler, a scheduled update) may add to
// or remove from the very list being walked, directly or through a nested walk of it. An iterator
// must never see its container change, so the owner of the list asks defer() first: during a walk
// the edit waits, and the flush given to walk() applies it once the outermost walk has ended (also
// when a callback throws). The owner decides what an edit is; some owners queue none and only sweep
// in their flush. Owned by value by the list's owner. Main thread only.
#pragma once

#include <utility>
#include <vector>

#include "framework/model/base/ccScopeExit.h"

namespace fw {

/// The edit of owners that queue nothing: they mark entries dead at once and sweep in their flush.
struct ccNoEdit {};

template <typename Edit = ccNoEdit>
class ccDeferredEdits {
public:
    /// True while at least one walk runs: edits must wait.
    bool isWalking() const { return m_nWalks > 0; }

    /// Runs body() as one walk. When the outermost walk ends, flush() runs with isWalking() false,
    /// so the edits it applies take effect at once and those it triggers are not deferred again.
    template <typename Body, typename Flush>
    void walk(Body&& body, Flush&& flush) {
        ++m_nWalks;
        ccScopeExit done([&] {
            if (--m_nWalks == 0) flush();
        });
        body();
    }

    /// During a walk, queues edit and returns true. Otherwise returns false: the caller applies
    /// the edit now.
    bool defer(Edit edit) {
        if (!isWalking()) return false;
        m_edits.push_back(std::move(edit));
        return true;
    }

    /// The queued edits in the order they were asked for, leaving the queue empty.
    std::vector<Edit> take() {
        std::vector<Edit> edits;
        edits.swap(m_edits);
        return edits;
    }

private:
    int m_nWalks = 0;
    std::vector<Edit> m_edits;
};

}  // namespace fw
