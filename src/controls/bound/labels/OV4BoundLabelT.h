// OV4BoundLabelT<Label, T>: a label bound to a state variable, for values of type T (float or
// std::string), over a named label Label: OV4Label (TTF, as OV4LabelT) or OV4LabelBM (bitmap font,
// as OV4LabelBMT).
//
// The unit's values reach updateControl, which the concrete forms turn into the shown text; the
// label never changes its own text on a write. While the state variable is disabled or absent it is
// hidden (opacity 0) and keeps its last text. Made autoreleased by the concrete forms' create; the
// scene graph owns it. Instantiated for those two labels and two value types only. GUI thread only.
#pragma once

#include <string>

#include "controls/binding/OV4GuiControlT.h"

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
class NetPath;            // address of the state variable
}  // namespace Tarnhollow

template <typename Label, typename T>
class OV4BoundLabelT : public Label, public OV4GuiControlT<T> {
public:
    explicit OV4BoundLabelT(std::string const& text) : Label(text) {}
    /// The bound-control part goes first (adapter unsubscribed and deleted), then the label.
    ~OV4BoundLabelT() override;

    /// The framework's own text setter stays reachable beside the write below.
    using Label::setString;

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
    template <typename Concrete>
    static Concrete* finishCreate(Concrete* label, bool initialised, Tarnhollow::SV_ASPECT_TYPE aspect,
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
