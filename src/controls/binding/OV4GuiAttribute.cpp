/*
 * Makes a binding for aspect 9, which createSV would reject, by having ControlAttribute attach an
 * adapter directly; the caller takes ownership only after that succeeded.
 */
#include "controls/binding/OV4GuiAttribute.h"

#include <memory>

#include "controls/binding/ControlAttribute.h"

OV4GuiAttribute* OV4GuiAttribute::create2(Tarnhollow::ControllerManager& manager,
                                          Tarnhollow::NetPath const& path, FunctionWithBinding function) {
    std::unique_ptr<OV4GuiAttribute> binding(new OV4GuiAttribute(nullptr, nullptr, std::move(function)));
    ControlAttribute::create(*binding, manager, path, CT_SUBSCRIBE, false);
    return binding.release();
}
