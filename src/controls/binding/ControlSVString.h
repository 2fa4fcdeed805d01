// ControlSVString: the adapter of a state variable's text (aspect 0).
//
// Delivers the value as the unit formats it to its controls and writes them as String values. Made by create,
// which attaches the control and subscribes; owned by that control. GUI thread only.
#pragma once

#include <string>

#include "controls/binding/ControlSVT.h"

class ControlSVString : public ControlSVT<std::string> {
public:
    /// A new adapter with a copy of the path, `control` attached (OV4GuiControlT<std::string> only, else
    /// std::bad_cast) and subscribed. The control owns it, also when subscribing throws. The flag is
    /// always false and changes nothing.
    static ControlSVString* create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                   Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool unused);

    void onSVChange(Tarnhollow::GuiSV const& sv) override;
    /// Throws OV4::OV4Exception "ControlSVString cannot retrieve value as not valid" when the mirror holds no
    /// valid value.
    std::string getValue() const override;

private:
    ControlSVString(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                    CONTROL_TYPE controlType);
};
