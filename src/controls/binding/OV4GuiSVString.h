// OV4GuiSVString: a binding of a state variable's text (aspect 0).
//
// Hands the text over to a variable or a function; create2 and init2 take a function that also
// receives the binding, which is how the one-shot setter tells its actions apart. A binding made
// with no variable and no function only writes (setValue). GUI thread only.
#pragma once

#include <string>

#include "controls/binding/OV4GuiSVT.h"
#include "link/GuiSV.h"

class OV4GuiSVString : public OV4GuiSVT<std::string, std::string> {
public:
    /// Unbound, with nothing to hand values to; init2 binds it.
    OV4GuiSVString() = default;

    /// A new binding subscribed to `path`, owned by the caller; each text is stored in `variable`
    /// (null: a write-only binding). When the mirror already holds the text, it is stored before
    /// this returns. Failures of the subscription pass through and nothing is left behind.
    static OV4GuiSVString* create(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                  std::string* variable, CONTROL_TYPE controlType);
    /// The same, calling `function` with each text.
    static OV4GuiSVString* create(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                  Function function, CONTROL_TYPE controlType);
    /// The same, calling `function` with each text and the binding.
    static OV4GuiSVString* create2(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                   FunctionWithBinding function, CONTROL_TYPE controlType);
    /// Binds this binding: stores `function` as its function with binding, then subscribes (createSV
    /// with the text aspect). The function may run before this returns.
    void init2(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
               FunctionWithBinding function, CONTROL_TYPE controlType);

protected:
    using OV4GuiSVT<std::string, std::string>::OV4GuiSVT;
};
