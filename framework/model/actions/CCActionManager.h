// CCActionManager: runs the actions of every node, one step per director tick.
//
// Actions and their targets are retained while registered. A finished action is stopped and
// removed after its step returns, so a callback at the end of a sequence still finds the sequence
// running. Adding and removing actions from inside an action's step is safe. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccDeferredEdits.h"

namespace fw {

class CCAction;

class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    /// Starts action on target (startWithTarget at once; the first step comes with the next tick).
    void addAction(CCAction* action, CCNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(CCObject* target);
    void removeAction(CCAction* action);
    /// Removes the first action of target with that tag.
    void removeActionByTag(unsigned int tag, CCObject* target);
    CCAction* getActionByTag(unsigned int tag, CCObject* target) const;
    /// Actions of target not yet finished or removed.
    unsigned int numberOfRunningActionsInTarget(CCObject* target) const;

    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);

    /// Steps every action of every unpaused target.
    void update(float dt) override;

private:
    struct Entry;
    Entry* find(const CCObject* target) const;
    void removeAt(Entry* entry, size_t index);
    /// One walk of every action of every unpaused target.
    void stepAll(float dt);
    void sweep();

    std::vector<std::unique_ptr<Entry>> m_entries;
    ccDeferredEdits<> m_walks;  // ticks and removals in progress; holes are swept when the outermost ends
};

}  // namespace fw
