// ControlSVUnits: the adapter of a state variable's value in units (aspect 1).
//
// Delivers the value in units, narrowed to float, to its controls and writes them as Float32 values. Made by
// create, which attaches the control and subscribes; owned by that control. GUI thread only.
#pragma once

#include "controls/binding/ControlSVT.h"

class ControlSVUnits : public ControlSVT<float> {
public:
    /// A new adapter with a copy of the path, `control` attached (OV4GuiControlT<float> only, else
    /// std::bad_cast) and subscribed. The control owns it, also when subscribing throws. The flag is
    /// always false and changes nothing.
    static ControlSVUnits* create(OV4GuiControl& control, Tarnhollow::ControllerManager& manager,
                                  Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool unused);

    void onSVChange(Tarnhollow::GuiSV const& sv) override;
    /// Throws OV4::OV4Exception "ControlSVUnits cannot retrieve value as not valid" when the mirror holds no
    /// valid value.
    float getValue() const override;

private:
    ControlSVUnits(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                   CONTROL_TYPE controlType);
};
