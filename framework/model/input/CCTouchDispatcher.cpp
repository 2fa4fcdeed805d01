/*
 * Routes touches and wheel turns through two handler lists sorted by priority: targeted handlers
 * first, then standard ones with the touches that are left. A touch claimed in its Began phase is
 * remembered by the claiming handler, and its later phases reach only the targeted handlers that
 * hold it. While m_edits is walking, registration calls are queued as Pending records and removed
 * handlers are merely flagged, so the lists stay unchanged under the index loops. applyPending()
 * then replays the queue through the same registration code.
 */
#include "framework/model/input/CCTouchDispatcher.h"

#include <algorithm>

#include "framework/model/base/CCSet.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDelegate.h"

namespace fw {

namespace {

// CCTouchDelegate does not derive from CCObject, so the cast goes across to another base of the
// implementer. With assertions compiled out the result can be null, which is why the callers test
// it.
CCObject* asObject(CCTouchDelegate* delegate) {
    CCObject* object = dynamic_cast<CCObject*>(delegate);
    assert(object && "touch delegates must be CCObjects");
    return object;
}

}  // namespace

// One registration. It owns a reference to its delegate and to each claimed touch until it is
// destroyed, so copying is disabled: a copy would release them a second time.
struct CCTouchDispatcher::Handler {
    CCTouchDelegate* delegate;
    int priority;
    bool targeted;
    bool swallows;
    bool removed = false;           // removal asked for during a dispatch: no more calls
    std::vector<CCTouch*> claimed;  // retained

    Handler(CCTouchDelegate* d, int p, bool t, bool s) : delegate(d), priority(p), targeted(t), swallows(s) {
        if (CCObject* o = asObject(d)) o->retain();
    }
    ~Handler() {
        for (CCTouch* t : claimed) t->release();
        if (CCObject* o = asObject(delegate)) o->release();
    }
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    bool hasClaimed(CCTouch* t) const {
        return std::find(claimed.begin(), claimed.end(), t) != claimed.end();
    }
    void claim(CCTouch* t) {
        // A touch is held at most once, so a single unclaim() gives back the whole reference.
        if (hasClaimed(t)) return;
        t->retain();
        claimed.push_back(t);
    }
    void unclaim(CCTouch* t) {
        auto it = std::find(claimed.begin(), claimed.end(), t);
        if (it == claimed.end()) return;
        claimed.erase(it);
        t->release();
    }
};

// A queued registration change. Kinds other than Add carry at most a bare delegate pointer, which
// the replay only compares with the entries in the lists and does not dereference.
struct CCTouchDispatcher::Pending {
    enum class Kind { Add, Remove, RemoveAll, SetPriority } kind;
    std::unique_ptr<Handler> handler;  // Add, retaining its delegate until applied
    CCTouchDelegate* delegate = nullptr;
    int priority = 0;
};

CCTouchDispatcher::CCTouchDispatcher() = default;

CCTouchDispatcher::~CCTouchDispatcher() = default;

// --- Registration ---

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches) {
    add(std::make_unique<Handler>(delegate, priority, true, swallowsTouches));
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* delegate, int priority) {
    add(std::make_unique<Handler>(delegate, priority, false, false));
}

void CCTouchDispatcher::add(std::unique_ptr<Handler> handler) {
    if (!handler->delegate) return;
    auto& list = handler->targeted ? m_targeted : m_standard;
    // The duplicate test is left to the replay: an entry flagged as removed is still in the list
    // now and would make a new registration of its delegate look like a duplicate.
    if (m_edits.isWalking()) {
        // Registered as of the end of this dispatch unless already there by then.
        m_edits.defer(Pending{Pending::Kind::Add, std::move(handler), nullptr, 0});
        return;
    }
    // Only the list of this kind is searched, so one delegate can be both targeted and standard.
    // On a duplicate the new handler is destroyed on return, giving back the reference its
    // constructor took.
    for (const auto& h : list)
        if (h->delegate == handler->delegate) return;
    insertSorted(list, std::move(handler));
}

// Needs a list that is already sorted. With priorities -128, 0, 0, 5, a new 0 goes in at index 1,
// ahead of both zeros, while a new 10 finds no such handler and is appended.
void CCTouchDispatcher::insertSorted(std::vector<std::unique_ptr<Handler>>& list,
                                     std::unique_ptr<Handler> handler) {
    // Before the first handler of equal or higher priority: the newest of equals is asked first.
    // Plain comparisons: priorities reach INT_MIN + 1, where a difference would overflow.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& h) { return !(h->priority < handler->priority); });
    list.insert(it, std::move(handler));
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* delegate) {
    if (!delegate) return;
    if (m_edits.isWalking()) {
        // The flag silences the handler at once, while its entry stays so that the indices and
        // Handler pointers of the running loops remain valid.
        for (auto* list : {&m_targeted, &m_standard})
            for (auto& h : *list)
                if (h->delegate == delegate) h->removed = true;
        m_edits.defer(Pending{Pending::Kind::Remove, nullptr, delegate, 0});
        return;
    }
    remove(delegate);
}

void CCTouchDispatcher::remove(CCTouchDelegate* delegate) {
    for (auto* list : {&m_targeted, &m_standard}) {
        // Detach first: destroying a handler releases its delegate, which may call back in.
        std::vector<std::unique_ptr<Handler>> gone;
        for (auto it = list->begin(); it != list->end();) {
            if ((*it)->delegate == delegate) {
                gone.push_back(std::move(*it));
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    }
}

void CCTouchDispatcher::removeAllDelegates() {
    if (m_edits.isWalking()) {
        for (auto* list : {&m_targeted, &m_standard})
            for (auto& h : *list) h->removed = true;
        m_edits.defer(Pending{Pending::Kind::RemoveAll, nullptr, nullptr, 0});
        return;
    }
    // Both lists are empty before this vector goes out of scope and destroys the handlers, so a
    // released delegate that calls back in does not meet a half-cleared list.
    std::vector<std::unique_ptr<Handler>> gone;
    for (auto* list : {&m_targeted, &m_standard}) {
        for (auto& h : *list) gone.push_back(std::move(h));
        list->clear();
    }
}

void CCTouchDispatcher::setPriority(int priority, CCTouchDelegate* delegate) {
    if (m_edits.defer(Pending{Pending::Kind::SetPriority, nullptr, delegate, priority})) return;
    for (auto* list : {&m_targeted, &m_standard}) {
        auto it =
            std::find_if(list->begin(), list->end(), [&](const auto& h) { return h->delegate == delegate; });
        // add() refuses duplicates, so a list has at most one entry for the delegate and the first
        // match is enough.
        if (it == list->end()) continue;
        // Taken out and inserted again, because changing the priority in place would break the
        // sort order. The same Handler object moves, so its claimed touches and its reference to
        // the delegate carry over.
        std::unique_ptr<Handler> h = std::move(*it);
        list->erase(it);
        h->priority = priority;
        insertSorted(*list, std::move(h));
    }
}

// During a dispatch a flagged handler already counts as gone, while a queued add does not count
// until it has been replayed.
bool CCTouchDispatcher::isRegistered(CCTouchDelegate* delegate) const {
    for (const auto* list : {&m_targeted, &m_standard})
        for (const auto& h : *list)
            if (h->delegate == delegate && !h->removed) return true;
    return false;
}

// Must run once m_edits has stopped walking: add(), removeAllDelegates() and setPriority() test
// for a walk and would queue the change again.
void CCTouchDispatcher::applyPending() {
    for (Pending& p : m_edits.take()) {
        switch (p.kind) {
            case Pending::Kind::Add:
                add(std::move(p.handler));
                break;
            case Pending::Kind::Remove:
                remove(p.delegate);
                break;
            case Pending::Kind::RemoveAll:
                removeAllDelegates();
                break;
            case Pending::Kind::SetPriority:
                setPriority(p.priority, p.delegate);
                break;
        }
    }
}

// --- Dispatch ---

void CCTouchDispatcher::touchesBegan(CCSet* set, CCEvent* event) {
    touches(set, event, Phase::Began);
}

void CCTouchDispatcher::touchesMoved(CCSet* set, CCEvent* event) {
    touches(set, event, Phase::Moved);
}

void CCTouchDispatcher::touchesEnded(CCSet* set, CCEvent* event) {
    touches(set, event, Phase::Ended);
}

void CCTouchDispatcher::touchesCancelled(CCSet* set, CCEvent* event) {
    touches(set, event, Phase::Cancelled);
}

bool CCTouchDispatcher::wheelScrolled(CCTouch* pointer, float lines) {
    if (!pointer) return false;
    retain();  // a handler may drop the last reference to the dispatcher (director reset)
    // Released only after walk() has returned, so the lists and m_edits are still there for the
    // replay.
    ccScopeExit keep([this] { release(); });
    bool taken = false;
    m_edits.walk(
        [&] {
            for (size_t i = 0; i < m_targeted.size() && !taken; ++i) {
                Handler* h = m_targeted[i].get();
                // The swallow flag plays no part here: the first handler to return true ends the
                // loop, and one flagged as removed is passed over.
                taken = !h->removed && h->delegate->ccWheelScrolled(pointer, lines);
            }
        },
        [this] { applyPending(); });
    return taken;
}

void CCTouchDispatcher::touches(CCSet* set, CCEvent* event, Phase phase) {
    if (!set || set->count() == 0) return;
    retain();  // a handler may drop the last reference to the dispatcher (director reset)
    ccScopeExit keep([this] { release(); });
    m_edits.walk([&] { dispatch(set, event, phase); }, [this] { applyPending(); });
}

// Example: touches A and B begin, and the first targeted handler claims A and swallows. A leaves
// `remaining`, the second targeted handler is asked about B alone, and if it declines, the
// standard handlers get a set with just B. When A moves, the first handler still holds it, so it
// is kept from the others again.
void CCTouchDispatcher::dispatch(CCSet* set, CCEvent* event, Phase phase) {
    // Touches nobody swallowed, for the standard handlers.
    CCSet* remaining = new CCSet();
    ccScopeExit done([remaining] { remaining->release(); });
    // Works on a copy, because taking swallowed touches out of `set` itself would disturb the loop
    // over it below.
    for (CCObject* o : *set) remaining->addObject(o);

    for (CCObject* o : *set) {
        auto* touch = static_cast<CCTouch*>(o);
        for (size_t i = 0; i < m_targeted.size(); ++i) {
            Handler* h = m_targeted[i].get();
            if (h->removed) continue;
            bool claimed = false;
            if (phase == Phase::Began) {
                claimed = h->delegate->ccTouchBegan(touch, event);
                // The delegate may have unregistered itself inside ccTouchBegan. The claim is then
                // not recorded, but `claimed` stays true, so a swallowing handler still keeps this
                // press from the handlers after it.
                if (claimed && !h->removed) h->claim(touch);
            } else if (h->hasClaimed(touch)) {
                claimed = true;
                switch (phase) {
                    case Phase::Moved:
                        h->delegate->ccTouchMoved(touch, event);
                        break;
                    case Phase::Ended:
                        // Unclaimed before the call, so that a nested dispatch started by the
                        // callback cannot deliver the end of this touch to the handler twice.
                        h->unclaim(touch);
                        h->delegate->ccTouchEnded(touch, event);
                        break;
                    case Phase::Cancelled:
                        h->unclaim(touch);
                        h->delegate->ccTouchCancelled(touch, event);
                        break;
                    // Not reached, since Began took the branch above; it keeps the switch covering
                    // every Phase.
                    case Phase::Began:
                        break;
                }
            }
            if (claimed && h->swallows) {
                remaining->removeObject(touch);
                break;
            }
        }
    }

    // Standard handlers claim nothing, so one registered while a finger is down can receive moves
    // and an end without a began.
    if (remaining->count() > 0) {
        for (size_t i = 0; i < m_standard.size(); ++i) {
            Handler* h = m_standard[i].get();
            if (h->removed) continue;
            switch (phase) {
                case Phase::Began:
                    h->delegate->ccTouchesBegan(remaining, event);
                    break;
                case Phase::Moved:
                    h->delegate->ccTouchesMoved(remaining, event);
                    break;
                case Phase::Ended:
                    h->delegate->ccTouchesEnded(remaining, event);
                    break;
                case Phase::Cancelled:
                    h->delegate->ccTouchesCancelled(remaining, event);
                    break;
            }
        }
    }
}

}  // namespace fw
