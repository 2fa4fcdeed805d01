/*
 * Keeps one entry per target, holding its running actions and a pause flag. Each tick steps the
 * actions in order and removes those that are done. Removal during a walk only empties the slot;
 * m_walks delays the sweep, which compacts the lists, drops empty entries and releases their
 * targets. Entries are held by pointer, so one stays put when the list of entries grows.
 */
#include "framework/model/actions/CCActionManager.h"

#include <algorithm>

#include "framework/model/actions/CCAction.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {

// Removed actions leave a nullptr hole until the sweep, so indices stay valid during a tick.
struct CCActionManager::Entry {
    CCNode* target;
    std::vector<CCAction*> actions;
    bool paused;
};

CCActionManager::CCActionManager() = default;

CCActionManager::~CCActionManager() {
    removeAllActions();
    sweep();
}

// The paused argument counts only for a target that has no entry yet; an existing entry keeps its
// own state.
void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    assert(action && target);
    Entry* entry = find(target);
    if (!entry) {
        target->retain();
        m_entries.push_back(std::make_unique<Entry>(Entry{target, {}, paused}));
        entry = m_entries.back().get();
    }
    assert(std::find(entry->actions.begin(), entry->actions.end(), action) == entry->actions.end() &&
           "action already running");
    // Retained and listed before it starts, so code run by startWithTarget can already find the
    // action here.
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

// --- Removal ---

void CCActionManager::removeAt(Entry* entry, size_t index) {
    CCAction* action = entry->actions[index];
    // The slot is emptied before stop() and release(), so a call back from either no longer sees
    // the action.
    entry->actions[index] = nullptr;
    action->stop();
    action->release();
    // Outside a walk the sweep runs at once and may destroy entry, so callers must not touch it
    // after removeAt returns.
    if (!m_walks.isWalking()) sweep();
}

void CCActionManager::removeAllActions() {
    for (size_t e = 0; e < m_entries.size(); ++e) removeAllActionsFromTarget(m_entries[e]->target);
}

void CCActionManager::removeAllActionsFromTarget(CCObject* target) {
    Entry* entry = find(target);
    if (!entry) return;
    // stop() may remove more actions; keep the indices still.
    m_walks.walk(
        [&] {
            // The size is read again on each pass, so actions that a stop() adds to this target
            // are removed as well.
            for (size_t i = 0; i < entry->actions.size(); ++i)
                if (entry->actions[i]) removeAt(entry, i);
        },
        [this] { sweep(); });
}

void CCActionManager::removeAction(CCAction* action) {
    if (!action) return;
    // Uses the original target because stop() clears the current one. An action that was never
    // started has none, so nothing is found.
    Entry* entry = find(action->getOriginalTarget());
    if (!entry) return;
    auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (it != entry->actions.end()) removeAt(entry, size_t(it - entry->actions.begin()));
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* target) {
    Entry* entry = find(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        // The tag is compared as an int, so 4294967295 matches an action with the default tag of
        // -1.
        if (entry->actions[i] && entry->actions[i]->getTag() == int(tag)) {
            removeAt(entry, i);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* target) const {
    Entry* entry = find(target);
    if (!entry) return nullptr;
    for (CCAction* a : entry->actions)
        if (a && a->getTag() == int(tag)) return a;
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* target) const {
    Entry* entry = find(target);
    if (!entry) return 0;
    // Emptied slots can be present while a walk is in progress and must not be counted.
    return static_cast<unsigned int>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                                   [](CCAction* a) { return a != nullptr; }));
}

// --- Pausing ---

void CCActionManager::pauseTarget(CCObject* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

// Does nothing when the target has no entry, so pausing or resuming a target without actions is
// not remembered.
void CCActionManager::resumeTarget(CCObject* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

// --- Tick ---

void CCActionManager::update(float dt) {
    m_walks.walk([&] { stepAll(dt); }, [this] { sweep(); });
}

void CCActionManager::stepAll(float dt) {
    // Both counts are taken before stepping: targets and actions added by a step wait for the next
    // tick. Nothing is erased meanwhile, so the indices stay in range.
    const size_t entryCount = m_entries.size();
    for (size_t e = 0; e < entryCount; ++e) {
        Entry* entry = m_entries[e].get();
        const size_t actionCount = entry->actions.size();
        for (size_t i = 0; i < actionCount; ++i) {
            // Checked before every action, so a step that pauses its own target also holds back
            // that target's remaining actions for this tick.
            if (entry->paused) break;
            CCAction* action = entry->actions[i];
            if (!action) continue;
            // The step may remove the action itself (its hole is then nullptr); keep it alive
            // until the step has returned.
            action->retain();
            ccScopeExit keep([action] { action->release(); });
            action->step(dt);
            // The slot is read again because the step may have removed the action; without this
            // check it would be stopped and released twice.
            if (entry->actions[i] == action && action->isDone()) removeAt(entry, i);
        }
    }
}

// Must not run during a walk, since it shifts indices and destroys entries. For example, slots A,
// null, B become A, B, and an entry with only null slots disappears.
void CCActionManager::sweep() {
    std::vector<CCObject*> released;
    for (auto& entry : m_entries) {
        auto& actions = entry->actions;
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
        // The target is noted here because its entry is destroyed before the release below.
        if (actions.empty()) released.push_back(entry->target);
    }
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const auto& entry) { return entry->actions.empty(); }),
                    m_entries.end());
    // Releasing last: a target's destructor may call back into this manager.
    for (CCObject* target : released) target->release();
}

// Linear search by address; a null target matches nothing, as addAction requires a real one.
CCActionManager::Entry* CCActionManager::find(const CCObject* target) const {
    for (const auto& entry : m_entries)
        if (entry->target == target) return entry.get();
    return nullptr;
}

}  // namespace fw
