// OV4LabelBMT<T>: a bitmap-font label bound to a state variable, for values of type T (float or std::string).
//
// The unit's values reach updateControl, which the concrete forms turn into the shown text; the
// label never changes its own text on a write. While the state variable is disabled or absent it is
// hidden (opacity 0) and keeps its last text. Made autoreleased by the concrete forms' create; the
// scene graph owns it. Instantiated for float and std::string only. GUI thread only.
#pragma once

#include <string>

#include "OV4GuiControlT.h"
#include "OV4LabelBM.h"

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
class NetPath;            // address of the state variable
}  // namespace Tarnhollow

template <typename T>
class OV4LabelBMT : public OV4LabelBM, public OV4GuiControlT<T> {
public:
    explicit OV4LabelBMT(std::string const& text) : OV4LabelBM(text) {}
    /// The bound-control part goes first (adapter unsubscribed and deleted), then the label.
    ~OV4LabelBMT() override;

    /// The framework's own text setter stays reachable beside the write below.
    using fw::CCLabelBMFont::setString;

    // --- Values ---
    /// Opacity 255 when enabled, 0 (hidden, last text kept) when not.
    void enableControl(bool enabled) override;
    /// Writes the value to the state variable when the control is enabled and bound; the shown text
    /// follows the unit's report.
    virtual void setString(T value);

protected:
    /// The steps after the framework initialiser, in an order that lets the label show the mirror's
    /// current value at once: a label the framework refused is deleted (null is returned, nothing
    /// is bound); otherwise it is autoreleased and bound to `aspect` with control type 0.
    template <typename Label>
    static Label* finishCreate(Label* label, bool initialised, Tarnhollow::SV_ASPECT_TYPE aspect,
                               Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path) {
        if (!initialised) {
            delete label;
            return nullptr;
        }
        label->autorelease();
        label->createSV(aspect, manager, path, CT_SUBSCRIBE);
        return label;
    }
};

extern template class OV4LabelBMT<float>;
extern template class OV4LabelBMT<std::string>;
