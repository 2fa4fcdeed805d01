// OV4GuiSVUnits<T>: a binding of a state variable's value in units (aspect 1), handed over as T.
//
// T is float (as is), double (widened: the value has been through float precision), int
// (truncated toward zero) or bool (not 0). GUI thread only.
#pragma once

#include "controls/binding/OV4GuiSVT.h"
#include "link/GuiSV.h"

template <typename T>
class OV4GuiSVUnits : public OV4GuiSVT<float, T> {
public:
    using typename OV4GuiSVT<float, T>::Function;

    /// A new binding subscribed to `path`, owned by the caller; each value is stored in `variable`.
    /// When the mirror already holds the value, it is stored before this returns. Failures of the
    /// subscription pass through and nothing is left behind.
    static OV4GuiSVUnits* create(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                 T* variable, CONTROL_TYPE controlType);
    /// The same, calling `function` with each value.
    static OV4GuiSVUnits* create(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                 Function function, CONTROL_TYPE controlType);

protected:
    using OV4GuiSVT<float, T>::OV4GuiSVT;
};

extern template class OV4GuiSVUnits<float>;
extern template class OV4GuiSVUnits<double>;
extern template class OV4GuiSVUnits<int>;
extern template class OV4GuiSVUnits<bool>;
