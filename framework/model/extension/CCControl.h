// CCControl: the base of the touchable controls (buttons and the application's sliders, meters and
// graphs): enabled, selected and highlighted flags, a control state, and target-action tables.
//
// A control is a layer with colour and opacity. Once initialised it takes single touches at
// priority 1 and swallows the ones it claims; subclasses decide what to claim (ccTouchBegan) and
// what the touch means. Handlers are registered per event bit and called with the control as
// sender and the event. Handler targets are not retained. Main thread only.
#pragma once

#include <map>
#include <vector>

#include "framework/model/extension/CCInvocation.h"
#include "framework/model/nodes/CCLayerRGBA.h"

namespace fw {
namespace extension {

/// Control events, one bit each (a CCControlEvent is a mask of them).
enum {
    CCControlEventTouchDown = 1 << 0,         ///< a touch went down inside the control
    CCControlEventTouchDragInside = 1 << 1,   ///< a claimed touch moved while inside
    CCControlEventTouchDragOutside = 1 << 2,  ///< a claimed touch moved while outside
    CCControlEventTouchDragEnter = 1 << 3,    ///< a claimed touch came back inside
    CCControlEventTouchDragExit = 1 << 4,     ///< a claimed touch left the control
    CCControlEventTouchUpInside = 1 << 5,     ///< a claimed touch ended inside
    CCControlEventTouchUpOutside = 1 << 6,    ///< a claimed touch ended outside
    CCControlEventTouchCancel = 1 << 7,       ///< the system cancelled a claimed touch
    CCControlEventValueChanged = 1 << 8       ///< the control's value changed
};
/// The number of control event bits.
constexpr int kControlEventTotalNumber = 9;

/// Control states; a control is in exactly one of them.
enum {
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3
};
typedef unsigned int CCControlState;

/// Touch priority of controls: after handlers at 0 (scroll and table views), before the rest.
constexpr int kCCControlTouchPriority = 1;

class CCControl : public CCLayerRGBA {
public:
    CCControl();
    ~CCControl() override;
    static CCControl* create();
    /// An empty layer (content size zero, positioned by its origin like any layer) that takes
    /// touches at priority 1; enabled, in the normal state.
    bool init() override;

    // --- State ---
    virtual void setEnabled(bool enabled);  ///< also state Normal or Disabled, then needsLayout()
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setSelected(bool selected);  ///< the flag, then needsLayout()
    virtual bool isSelected() { return m_bSelected; }
    virtual void setHighlighted(bool highlighted);  ///< the flag, then needsLayout()
    virtual bool isHighlighted() { return m_bHighlighted; }
    virtual CCControlState getState() const { return m_eState; }
    /// True when every ancestor is visible (the control itself is not asked).
    virtual bool hasVisibleParents();
    /// Lays the control out for its current state and size; nothing here.
    virtual void needsLayout() {}

    // --- Target-action ---
    /// Calls the handlers of every event bit set in events, lowest bit first, each bit's handlers
    /// in the order they were added. Handlers may add or remove handlers, or release the control.
    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    /// Adds the handler for every event bit set; adding it twice makes it run twice.
    virtual void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    /// Removes, for every event bit set, the handlers of that target (any when null) and action
    /// (any when null); with both null it empties those events.
    virtual void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);

    // --- Touch ---
    /// Targeted, at the touch priority (1 unless changed), swallowing claimed touches.
    void registerWithTouchDispatcher() override;
    /// The touch's location in this control's node space.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    /// Whether the touch lies within the content rectangle (edges included).
    virtual bool isTouchInside(CCTouch* touch);

protected:
    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    CCControlState m_eState = CCControlStateNormal;

private:
    std::map<int, std::vector<CCInvocation*>> m_dispatchTable;  // event bit index -> retained invocations
};

}  // namespace extension
}  // namespace fw
