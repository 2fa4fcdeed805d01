// OV4ButtonBase: a push button bound to one state variable, which acts when the finger goes down.
//
// The touch-down runs handleSwitch, which the concrete forms turn into a write (OV4Button) or a
// step bump (OV4ButtonBump). While the state variable is disabled or absent on the unit, and until
// the unit first answers, the button is disabled: opacity 100, no touches. The widget's own
// isEnabled() is the framework's; the bound flag is OV4GuiControl::isEnabled(). Made autoreleased
// by the concrete forms; the scene graph owns it. GUI thread only.
#pragma once

#include "controls/binding/OV4GuiControlT.h"
#include "controls/widgets/RZ4ControlButton.h"

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
class NetPath;            // address of the state variable
}  // namespace Tarnhollow

class OV4ButtonBase : public RZ4ControlButton, public OV4GuiControlT<float> {
public:
    /// The bound-control part goes first (adapter unsubscribed and deleted), then the button.
    ~OV4ButtonBase() override;

    using fw::extension::CCControl::isEnabled;
    using fw::extension::CCControlButton::init;

    // --- Set-up ---
    /// The framework's label-and-background initialiser, autorelease, zoom on touch-down off, and
    /// handleSwitch registered for the touch-down event. False (nothing autoreleased) when the
    /// framework refuses the label. The manager and path are not used here.
    bool init(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
              Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path);

    // --- Look ---
    /// The framework's own highlight (not this class's rules): the lit look while active.
    virtual void setActive(bool active);
    /// setEnabled, touches on or off, opacity 255 or 100.
    void enableControl(bool enabled) override;
    /// Whether the unit's last value equals the on value (OV4Button); false for a bump button.
    bool isOn() const { return _on; }

    // --- Touch ---
    /// The touch-down action.
    virtual void handleSwitch(fw::CCObject* sender, unsigned int controlEvent) = 0;

protected:
    OV4ButtonBase() = default;

    /// Creation steps shared by the concrete forms, in an order that lets the button show the
    /// mirror's current value at once: init, the disabled look until the unit answers, then the
    /// adapter of `aspect` (control type 0). False when init fails.
    bool initAndBind(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                     Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                     Tarnhollow::SV_ASPECT_TYPE aspect);
    /// Writes `value` to the state variable when the control is enabled and bound; otherwise drops it.
    void writeValue(float value);

    bool _on = false;
};
