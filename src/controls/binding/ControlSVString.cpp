/*
 * Binds text controls to a state variable's string aspect. For the two subscribing control types
 * the base class also sets the mirror's raw data type to string.
 */
#include "controls/binding/ControlSVString.h"

#include <memory>

ControlSVString::ControlSVString(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                 CONTROL_TYPE controlType)
    : ControlSVT<std::string>(Tarnhollow::SV_ASPECT_STRING, manager, path, controlType) {}

ControlSVString* ControlSVString::create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                         Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool) {
    std::unique_ptr<ControlSVString> adapter(new ControlSVString(manager, path, controlType));
    // If attaching throws, the unique_ptr cleans up; after release a throwing subscribe leaves the
    // adapter with its control.
    adapter->attachGUIControl(control);
    // From here the control owns the adapter.
    ControlSVString* bound = adapter.release();
    bound->subscribe();
    return bound;
}

void ControlSVString::onSVChange(Tarnhollow::GuiSV const& sv) {
    updateControls(currentValue(sv));
}

std::string ControlSVString::getValue() const {
    // The text becomes the exception's message when no mirror was reached or its value is not
    // valid.
    return validValue("ControlSVString cannot retrieve value as not valid");
}
