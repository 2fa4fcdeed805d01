/*
 * Makes percent bindings that store each value in a variable or pass it to a function.
 */
#include "controls/binding/OV4GuiSVPercent.h"

#include <memory>

template <typename T>
OV4GuiSVPercent<T>* OV4GuiSVPercent<T>::create(Tarnhollow::ControllerManager& manager,
                                               Tarnhollow::NetPath const& path, T* variable,
                                               CONTROL_TYPE controlType) {
    // If createSV throws, the unique_ptr deletes the binding, and its destructor releases an
    // adapter already attached.
    std::unique_ptr<OV4GuiSVPercent> binding(new OV4GuiSVPercent(variable));
    binding->createSV(Tarnhollow::SV_ASPECT_PERCENT, manager, path, controlType);
    return binding.release();
}

template <typename T>
OV4GuiSVPercent<T>* OV4GuiSVPercent<T>::create(Tarnhollow::ControllerManager& manager,
                                               Tarnhollow::NetPath const& path, Function function,
                                               CONTROL_TYPE controlType) {
    std::unique_ptr<OV4GuiSVPercent> binding(new OV4GuiSVPercent(nullptr, std::move(function)));
    binding->createSV(Tarnhollow::SV_ASPECT_PERCENT, manager, path, controlType);
    return binding.release();
}

// The adapter works in float for both; T is only the form handed over, so 42.9 reaches an int
// binding as 42.
template class OV4GuiSVPercent<float>;
template class OV4GuiSVPercent<int>;
