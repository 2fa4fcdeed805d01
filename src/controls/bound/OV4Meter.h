// OV4Meter: a level meter bound to a meter state variable of the unit.
//
// With the range exactly 0..100 it works in the state variable's percent aspect and shows each
// reading as reading / 100 of the bar; with any other range it works in the value-in-units aspect
// on the meter's scale. While the state variable is disabled or absent, and until the unit first
// answers, it is drawn at opacity 100 and keeps its last reading. The widget's getValue() is the
// meter's; the adapter's is OV4GuiControlT<float>::getValue(). Made autoreleased; the scene graph
// owns it. GUI thread only.
#pragma once

#include "controls/binding/OV4GuiControlT.h"
#include "controls/widgets/RZ4Meter.h"

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
class NetPath;            // address of the state variable
}  // namespace Tarnhollow

class OV4Meter : public RZ4Meter, public OV4GuiControlT<float> {
public:
    OV4Meter(bool horizontal, bool inverted) : RZ4Meter(horizontal, inverted) {}
    /// The bound-control part goes first (adapter unsubscribed and deleted), then the meter.
    ~OV4Meter() override;

    using fw::extension::CCControl::isEnabled;
    using RZ4Meter::getValue;

    // --- Creation ---
    /// Both images as nine-slice sprites, then the next overload.
    static OV4Meter* create(char const* background, char const* fill, Tarnhollow::ControllerManager& manager,
                            Tarnhollow::NetPath const& path, CONTROL_TYPE controlType, bool horizontal,
                            bool inverted, float min, float max);
    /// A meter on the range min..max, bound with the control type (percent aspect for exactly
    /// 0..100, else units), autoreleased. A range whose minimum is not below its maximum throws
    /// OV4::OV4Exception "OV4Meter attempt to set min > max" and makes nothing.
    static OV4Meter* create(fw::extension::CCScale9Sprite* background, fw::extension::CCScale9Sprite* fill,
                            Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                            CONTROL_TYPE controlType, bool horizontal, bool inverted, float min, float max);

    // --- Values ---
    /// A reading from the unit: percent of the bar for the range 0..100 (tested at each reading),
    /// else the meter's scale.
    void updateControl(float const& value) override;
    /// Writes the value to the state variable when the control is enabled and bound; the bar does
    /// not change.
    void setValue(float value) override;
    /// Throws OV4::OV4Exception "OV4Meter attempt to set min > max" above the maximum (the range is
    /// unchanged); neither setter lays the bar out again.
    void setMinimumValue(float value) override;
    /// Throws OV4::OV4Exception "OV4Meter attempt to set max < min" below the minimum.
    void setMaximumValue(float value) override;

protected:
    /// Whether the range is exactly 0..100, the percent meters' range.
    bool isPercentRange() const;
    /// Binds the meter after its sprites and range are set, so a reading the mirror already holds
    /// is shown at once; until the unit answers the meter looks disabled.
    void bind(Tarnhollow::SV_ASPECT_TYPE aspect, Tarnhollow::ControllerManager& manager,
              Tarnhollow::NetPath const& path, CONTROL_TYPE controlType);
};
