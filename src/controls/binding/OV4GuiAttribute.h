// OV4GuiAttribute: a binding of one attribute of a unit (aspect 9), handed over as text together
// with the binding.
//
// It is not entered in the registry, so OV4Node::resubscribe() leaves it alone. The discovery
// screen reads a unit's attributes through it. GUI thread only.
#pragma once

#include <string>

#include "controls/binding/OV4GuiSVT.h"

class OV4GuiAttribute : public OV4GuiSVT<std::string, std::string> {
public:
    /// A new binding of the attribute `path` names, owned by the caller, subscribed with control
    /// type 0; `function` receives each text and the binding. Failures of the subscription pass
    /// through and nothing is left behind.
    static OV4GuiAttribute* create2(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                    FunctionWithBinding function);

protected:
    using OV4GuiSVT<std::string, std::string>::OV4GuiSVT;
};
