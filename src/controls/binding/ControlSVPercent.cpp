/*
 * Binds float controls to a state variable's percent aspect. Reports arrive through the base
 * class, are narrowed to float and go to the enabled controls; getValue reads the same mirror on
 * demand.
 */
#include "controls/binding/ControlSVPercent.h"

#include <memory>

ControlSVPercent::ControlSVPercent(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                   CONTROL_TYPE controlType)
    : ControlSVT<float>(Tarnhollow::SV_ASPECT_PERCENT, manager, path, controlType) {}

ControlSVPercent* ControlSVPercent::create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                           Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool) {
    std::unique_ptr<ControlSVPercent> adapter(new ControlSVPercent(manager, path, controlType));
    // A control that does not take floats makes this throw while the unique_ptr still owns the
    // adapter.
    adapter->attachGUIControl(control);
    // From here the control owns the adapter.
    ControlSVPercent* bound = adapter.release();
    bound->subscribe();
    return bound;
}

void ControlSVPercent::onSVChange(Tarnhollow::GuiSV const& sv) {
    // The base handler has already refused an invalid value before this runs.
    updateControls(currentValue(sv));
}

float ControlSVPercent::getValue() const {
    return validValue("ControlSVPercent cannot retrieve value as not valid");
}
