// CCKeypadDispatcher: hands back, menu, Escape, Return, Up and Down key presses to every registered
// delegate.
//
// Registration changes made during a dispatch take effect when it ends. Delegates that are
// CCObjects are retained while registered. Main thread only.
#pragma once

#include <vector>

#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccDeferredEdits.h"

namespace fw {

class CCKeypadDelegate;

enum ccKeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
    kTypeEscapeClicked,
    kTypeReturnClicked,
    kTypeUpClicked,
    kTypeDownClicked
};

class CCKeypadDispatcher : public CCObject {
public:
    ~CCKeypadDispatcher() override;

    /// Adds delegate once (a second add is ignored).
    void addDelegate(CCKeypadDelegate* delegate);
    void removeDelegate(CCKeypadDelegate* delegate);
    bool isRegistered(CCKeypadDelegate* delegate) const;
    /// Calls the hook of the key (keyBackClicked, keyMenuClicked, keyEscapeClicked,
    /// keyReturnClicked, keyUpClicked or keyDownClicked) on every delegate; false when there was none.
    bool dispatchKeypadMSG(ccKeypadMSGType msgType);
    /// The number of the key press handed round last (or now), unique in the process (0 before the
    /// first): a handler tells by it whether another one already answered this very press.
    unsigned long dispatchCount() const { return m_dispatches; }

private:
    struct Change {
        bool add;
        CCKeypadDelegate* delegate;
    };
    void doAdd(CCKeypadDelegate* delegate);
    void doRemove(CCKeypadDelegate* delegate);
    /// One walk of the delegates.
    void dispatch(ccKeypadMSGType msgType);

    std::vector<CCKeypadDelegate*> m_delegates;
    unsigned long m_dispatches = 0;
    ccDeferredEdits<Change> m_edits;  // registration changes asked for during a dispatch
};

}  // namespace fw
