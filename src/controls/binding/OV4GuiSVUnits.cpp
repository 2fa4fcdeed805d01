/*
 * Makes bindings to a state variable's units aspect that feed either a variable or a function.
 * Both forms construct the binding first, subscribe it through createSV and then hand it to the
 * caller.
 */
#include "controls/binding/OV4GuiSVUnits.h"

#include <memory>

template <typename T>
OV4GuiSVUnits<T>* OV4GuiSVUnits<T>::create(Tarnhollow::ControllerManager& manager,
                                           Tarnhollow::NetPath const& path, T* variable,
                                           CONTROL_TYPE controlType) {
    // Owns the binding while createSV may throw, so a failed subscription deletes it; release()
    // passes ownership on.
    std::unique_ptr<OV4GuiSVUnits> binding(new OV4GuiSVUnits(variable));
    binding->createSV(Tarnhollow::SV_ASPECT_UNITS, manager, path, controlType);
    return binding.release();
}

template <typename T>
OV4GuiSVUnits<T>* OV4GuiSVUnits<T>::create(Tarnhollow::ControllerManager& manager,
                                           Tarnhollow::NetPath const& path, Function function,
                                           CONTROL_TYPE controlType) {
    // With a null variable, updateBinded skips the store and only calls the function.
    std::unique_ptr<OV4GuiSVUnits> binding(new OV4GuiSVUnits(nullptr, std::move(function)));
    binding->createSV(Tarnhollow::SV_ASPECT_UNITS, manager, path, controlType);
    return binding.release();
}

template class OV4GuiSVUnits<float>;
template class OV4GuiSVUnits<double>;
template class OV4GuiSVUnits<int>;
template class OV4GuiSVUnits<bool>;
