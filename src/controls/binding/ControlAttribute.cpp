/*
 * Binds text controls to one attribute of a unit. The base class receives the mirror's reports and
 * calls onSVChange, which reads the text and hands it to the enabled controls.
 */
#include "controls/binding/ControlAttribute.h"

#include <memory>

ControlAttribute::ControlAttribute(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                   CONTROL_TYPE controlType)
    : ControlSVT<std::string>(Tarnhollow::SV_ASPECT_ATTRIBUTE, manager, path, controlType) {}

ControlAttribute* ControlAttribute::create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                           Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool) {
    std::unique_ptr<ControlAttribute> adapter(new ControlAttribute(manager, path, controlType));
    // Throws for a control of another value type; the unique_ptr then deletes the adapter.
    adapter->attachGUIControl(control);
    // From here the control owns the adapter.
    ControlAttribute* bound = adapter.release();
    // Subscribing may deliver a held value at once, so the control must be attached by now.
    bound->subscribe();
    return bound;
}

void ControlAttribute::onSVChange(Tarnhollow::GuiSV const& sv) {
    updateControls(currentValue(sv));
}

std::string ControlAttribute::getValue() const {
    return validValue("ControlAttribute cannot retrieve value as not valid");
}
