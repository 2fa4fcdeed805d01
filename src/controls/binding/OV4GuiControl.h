// OV4GuiControl: the mixin of every state-variable-bound element, visible or not.
//
// A widget class inherits it beside its framework base. It owns the adapter (ControlSV) it is bound
// through, keeps an enabled flag (values reach the widget only while it is set) and a has-value
// flag, and dims the widget while the state variable is disabled or absent on the unit. Controls
// whose adapter createSV made are listed in _allGuiControls, which OV4Node::resubscribe walks.
// GUI thread only.
#pragma once

#include <vector>

#include "controls/binding/OV4Node.h"
#include "core/values/KivString.h"

class ControlSV;     // the adapter between a control and a mirror
class OV4LabelInfo;  // a label that belongs to a control

namespace Tarnhollow {
class NetPath;  // address of one state variable
}

class OV4GuiControl : public OV4Node {
public:
    OV4GuiControl() = default;
    /// Leaves the registry, then lets go of the adapter: the last control attached to it unsubscribes
    /// and deletes it. Never throws, also when the unit's connection is gone.
    ~OV4GuiControl() override;

    // --- Adapter ---
    /// The adapter the control is bound through; null until bound.
    virtual ControlSV* getControlSVParent();
    /// Stores the adapter (called by the adapter when the control is attached). An adapter it held
    /// before is let go of as on destruction.
    virtual void initWithControlSV(ControlSV& sv);
    /// The control that holds the adapter: this one.
    virtual OV4GuiControl* getControl();
    /// getControlSVParent of getControl().
    virtual ControlSV* getControlSV();

    // --- What the widget shows ---
    /// Opacity 255 (true) or 100 (false) when the control is also a colour-and-opacity node;
    /// nothing otherwise.
    virtual void enableControl(bool enabled);
    /// Both set the enabled flag to the state and show it (enableControl).
    virtual void onSVChangeEnabled(bool enabled);
    virtual void onSVChangeExists(bool exists);

    // --- Binding ---
    /// Sets the enabled flag and shows it; with `resubscribe` a bound adapter binds its own path
    /// again, which fetches the value afresh.
    void enable(bool resubscribe);
    /// Shows the control disabled; with `unsubscribe` a bound adapter unsubscribes. Then clears the
    /// enabled flag.
    void disable(bool unsubscribe);
    /// Binds the adapter to another path. Throws OV4::OV4Exception "Expected parent while
    /// subscribing OV4GuiControl" when the control has no adapter.
    void subscribe(Tarnhollow::NetPath const& path);
    /// Takes the control out of _allGuiControls, so resubscribe() no longer reaches it.
    void suppressResubscribe();
    /// The adapter's list of choices; `out` is left alone when unbound or when none arrived.
    void getSVEnums(std::vector<OV4::KivString>& out);

    // --- Queries ---
    /// This control as a framework node. Throws OV4::OV4Exception "Couldn't cast OV4GuiControl to
    /// CCNode" when it is not one.
    fw::CCNode* getAsCCNode();
    void setLabel(OV4LabelInfo& label) { _label = &label; }
    OV4LabelInfo* getLabel() const { return _label; }
    bool isEnabled() const { return _enabled; }
    /// Whether a value was delivered since the control was made.
    bool hasValue() const { return _hasValue; }

    /// Every control bound by createSV, in creation order (not owned). Never destroyed: bindings held
    /// by other statics (SVHelper's pending actions) are freed at exit in no fixed order, and each
    /// takes itself out of this list then.
    static std::vector<OV4GuiControl*>& _allGuiControls;

protected:
    /// Appends this control to _allGuiControls unless it is there already.
    void registerControl();
    /// Detaches from the adapter; the last control attached unsubscribes and deletes it. Never throws.
    void releaseAdapter() noexcept;

    bool _hasValue = false;
    bool _enabled = false;
    OV4LabelInfo* _label = nullptr;
    ControlSV* _adapter = nullptr;  ///< owned (shared with any other control attached to it)

private:
    template <typename T>
    friend class ControlSVT;  // sets the has-value flag as it delivers
};
