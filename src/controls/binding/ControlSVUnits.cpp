/*
 * Feeds the units value of a state variable to float controls: create attaches the control and
 * subscribes, and both change reports and getValue read the value through ControlSVT.
 */
#include "controls/binding/ControlSVUnits.h"

#include <memory>

ControlSVUnits::ControlSVUnits(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                               CONTROL_TYPE controlType)
    : ControlSVT<float>(Tarnhollow::SV_ASPECT_UNITS, manager, path, controlType) {}

ControlSVUnits* ControlSVUnits::create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                       Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool) {
    std::unique_ptr<ControlSVUnits> adapter(new ControlSVUnits(manager, path, controlType));
    // Throws std::bad_cast for a control that does not work in float; the unique_ptr still owns
    // the adapter then and frees it.
    adapter->attachGUIControl(control);
    // From here the control owns the adapter.
    ControlSVUnits* bound = adapter.release();
    bound->subscribe();
    return bound;
}

void ControlSVUnits::onSVChange(Tarnhollow::GuiSV const& sv) {
    updateControls(currentValue(sv));
}

float ControlSVUnits::getValue() const {
    return validValue("ControlSVUnits cannot retrieve value as not valid");
}
