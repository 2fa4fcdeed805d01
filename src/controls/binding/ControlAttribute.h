// ControlAttribute: the adapter of one attribute of a unit (aspect 9).
//
// Delivers the attribute's text to its controls and writes them as String values. Made by create, which
// attaches the control and subscribes; owned by that control. GUI thread only.
#pragma once

#include <string>

#include "controls/binding/ControlSVT.h"

class ControlAttribute : public ControlSVT<std::string> {
public:
    /// A new adapter with a copy of the path, `control` attached (OV4GuiControlT<std::string> only, else
    /// std::bad_cast) and subscribed. The control owns it, also when subscribing throws. The flag is
    /// always false and changes nothing.
    static ControlAttribute* create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                    Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool unused);

    void onSVChange(Tarnhollow::GuiSV const& sv) override;
    /// Throws OV4::OV4Exception "ControlAttribute cannot retrieve value as not valid" when the mirror holds
    /// no valid value.
    std::string getValue() const override;

private:
    ControlAttribute(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                     CONTROL_TYPE controlType);
};
