// OV4GuiSVPercent<T>: a binding of a state variable's percent of its range (aspect 2), handed over
// as T: float (as is) or int (truncated toward zero). GUI thread only.
#pragma once

#include "controls/binding/OV4GuiSVT.h"
#include "link/GuiSV.h"

template <typename T>
class OV4GuiSVPercent : public OV4GuiSVT<float, T> {
public:
    using typename OV4GuiSVT<float, T>::Function;

    /// A new binding subscribed to `path`, owned by the caller; each value is stored in `variable`.
    /// When the mirror already holds the value, it is stored before this returns. Failures of the
    /// subscription pass through and nothing is left behind.
    static OV4GuiSVPercent* create(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                   T* variable, CONTROL_TYPE controlType);
    /// The same, calling `function` with each value.
    static OV4GuiSVPercent* create(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                   Function function, CONTROL_TYPE controlType);

protected:
    using OV4GuiSVT<float, T>::OV4GuiSVT;
};

extern template class OV4GuiSVPercent<float>;
extern template class OV4GuiSVPercent<int>;
