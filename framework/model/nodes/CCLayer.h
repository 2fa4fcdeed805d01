// CCLayer: a full-screen node that can take touches and keypad keys.
//
// Touch handling: with touch enabled, the layer registers itself in onEnter (before its children,
// so a parent registered at equal priority is asked after them) or at once when enabled while on
// stage, through the overridable registerWithTouchDispatcher(). onExit removes every touch
// registration of the layer, including ones it made itself. Enabling twice registers once.
#pragma once

#include "framework/model/input/CCKeypadDelegate.h"
#include "framework/model/input/CCTouchDelegate.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {

enum ccTouchesMode { kCCTouchesAllAtOnce, kCCTouchesOneByOne };

class CCLayer : public CCNode, public CCTouchDelegate, public CCKeypadDelegate {
public:
    CCLayer();
    static CCLayer* create();
    /// Content size = the director's win size, anchor in the middle, positioned by its origin.
    bool init() override;

    void onEnter() override;
    void onExit() override;

    // --- Touch ---
    /// Registers with the director's touch dispatcher: a standard delegate at priority 0 in
    /// kCCTouchesAllAtOnce mode, else a targeted swallowing one at the touch priority.
    virtual void registerWithTouchDispatcher();
    virtual bool isTouchEnabled() { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(ccTouchesMode mode);
    /// Re-registers an enabled layer on stage with the new priority.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() { return m_nTouchPriority; }

    // --- Keys ---
    virtual void setKeypadEnabled(bool enabled);
    /// A switch kept for layers that take typed keys; typed text itself arrives through
    /// CCIMEDispatcher.
    virtual bool isKeyboardEnabled() { return m_bKeyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled) { m_bKeyboardEnabled = enabled; }

protected:
    bool m_bTouchEnabled = false;
    bool m_bKeypadEnabled = false;
    bool m_bKeyboardEnabled = false;
    int m_nTouchPriority = 0;
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
};

}  // namespace fw
