/*
 * Makes text bindings that hand each text to a variable, a function or a function that also
 * receives the binding. Each form subscribes before returning, so a text the mirror already holds
 * can arrive before the caller has the pointer.
 */
#include "controls/binding/OV4GuiSVString.h"

#include <memory>

OV4GuiSVString* OV4GuiSVString::create(Tarnhollow::ControllerManager& manager,
                                       Tarnhollow::NetPath const& path, std::string* variable,
                                       CONTROL_TYPE controlType) {
    std::unique_ptr<OV4GuiSVString> binding(new OV4GuiSVString(variable));
    binding->createSV(Tarnhollow::SV_ASPECT_STRING, manager, path, controlType);
    return binding.release();
}

OV4GuiSVString* OV4GuiSVString::create(Tarnhollow::ControllerManager& manager,
                                       Tarnhollow::NetPath const& path, Function function,
                                       CONTROL_TYPE controlType) {
    std::unique_ptr<OV4GuiSVString> binding(new OV4GuiSVString(nullptr, std::move(function)));
    binding->createSV(Tarnhollow::SV_ASPECT_STRING, manager, path, controlType);
    return binding.release();
}

OV4GuiSVString* OV4GuiSVString::create2(Tarnhollow::ControllerManager& manager,
                                        Tarnhollow::NetPath const& path, FunctionWithBinding function,
                                        CONTROL_TYPE controlType) {
    // Held here until init2 returns, so a failed subscription deletes the binding and its adapter.
    std::unique_ptr<OV4GuiSVString> binding(new OV4GuiSVString());
    binding->init2(manager, path, std::move(function), controlType);
    return binding.release();
}

void OV4GuiSVString::init2(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                           FunctionWithBinding function, CONTROL_TYPE controlType) {
    // Stored before createSV, which may deliver a held text at once; set later, the function would
    // miss that first text.
    _functionWithBinding = std::move(function);
    createSV(Tarnhollow::SV_ASPECT_STRING, manager, path, controlType);
}
