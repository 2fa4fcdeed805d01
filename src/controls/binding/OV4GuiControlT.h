// OV4GuiControlT<T>: a bound control typed by the value it works in (float or std::string).
//
// createSV makes its adapter for the chosen aspect (text, units or percent), which attaches the
// control and subscribes, and enters the control in the registry. The widget shows values through
// updateControl. Instantiated for float and std::string only. GUI thread only.
#pragma once

#include <string>

#include "controls/binding/OV4GuiControl.h"
#include "link/GuiSV.h"
#include "link/SVAspectType.h"

template <typename T>
class ControlSVT;  // the typed adapter

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
}

template <typename T>
class OV4GuiControlT : public OV4GuiControl {
public:
    /// Leaves the registry and lets go of the adapter (unsubscribed, then deleted when no other
    /// control is attached to it). Never throws.
    ~OV4GuiControlT() override;

    // --- Binding ---
    /// Makes the adapter of `aspect` (0 text, 1 units, 2 percent; any other throws OV4::OV4Exception
    /// "Unknown aspect type while creating ControlSV" and registers nothing) with this control
    /// attached and subscribed, then enters the control in _allGuiControls. When the mirror already
    /// holds the value, the control has received it before this returns. A float control asking for
    /// the text aspect, or the reverse, fails with std::bad_cast.
    void createSV(Tarnhollow::SV_ASPECT_TYPE aspect, Tarnhollow::ControllerManager& manager,
                  Tarnhollow::NetPath const& path, CONTROL_TYPE controlType);
    /// As the base, keeping the adapter's typed side; an adapter of the other value type throws
    /// OV4::OV4Exception "Expected parent while initilialising OV4GuiControl" and is not stored.
    void initWithControlSV(ControlSV& sv) override;

    // --- Values ---
    /// The widget shows a new value.
    virtual void updateControl(T const& value) = 0;
    /// The adapter's current value. Throws OV4::OV4Exception "OV4GuiControl unable to retrieve
    /// value" while the control is disabled, has had no value yet or is unbound.
    T getValue() const;
    /// The adapter seen through its typed side; null until bound.
    ControlSVT<T>* getTypedControlSV() const { return _typedAdapter; }

protected:
    ControlSVT<T>* _typedAdapter = nullptr;  ///< the same object as _adapter
};

extern template class OV4GuiControlT<float>;
extern template class OV4GuiControlT<std::string>;
