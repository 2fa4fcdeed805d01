// OV4GuiSVT<TCtl, TVal>: a bound control that shows nothing and hands each value over instead.
//
// TCtl (float or std::string) is the adapter's value type, TVal the type handed over: to a
// variable, to a function, to a function that also receives the binding, or to all of them (none
// makes a write-only binding). Values arrive on the GUI thread during the controller manager's
// processing, so a variable never changes in the middle of a frame's drawing. The variable and the
// objects the functions reach must outlive the binding, and a function must not delete its own
// binding (end it on a later frame, as SVHelper does). The forms are OV4GuiSVUnits,
// OV4GuiSVPercent, OV4GuiSVString and OV4GuiAttribute; each create returns a new binding owned by
// the caller, already subscribed. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/binding/OV4GuiControlT.h"
#include "controls/binding/OV4GuiSV.h"

template <typename TCtl, typename TVal>
class OV4GuiSVT : public OV4GuiSV, public OV4GuiControlT<TCtl> {
public:
    using Function = std::function<void(TVal)>;
    using FunctionWithBinding = std::function<void(TVal, OV4GuiControl*)>;

    /// Unbound; `variable` may be null and the functions empty.
    explicit OV4GuiSVT(TVal* variable = nullptr, Function function = {},
                       FunctionWithBinding functionWithBinding = {});
    /// Clears the functions, then leaves the registry and unsubscribes.
    ~OV4GuiSVT() override;

    // --- Values in ---
    /// Hands the value over at once when immediate; otherwise keeps it pending for update().
    void updateControl(TCtl const& value) override;
    /// Hands over a pending value (the adapter's current one) and clears pending. A value that can
    /// no longer be read (the state variable was disabled meanwhile) is dropped.
    void update(float dt) override;
    /// Immediate (the default): each value is handed over as it arrives; otherwise once per update().
    void setImmediate(bool immediate) { _immediate = immediate; }
    bool isPending() const { return _pending; }

    // --- Values out ---
    /// Writes the state variable through the adapter while the binding is enabled and bound;
    /// otherwise does nothing.
    virtual void setValue(TCtl value);

protected:
    /// In order: the function, the function with binding, the variable, each with the converted value.
    void updateBinded(TCtl const& value);
    /// Units and percent to int truncate toward zero (NaN gives 0, beyond int's range the nearest
    /// end); to bool a value other than 0 is true (NaN too); float to double widens.
    static TVal convert(TCtl const& value);

    TVal* _variable;
    Function _function;
    FunctionWithBinding _functionWithBinding;
    bool _immediate = true;
    bool _pending = false;
};

extern template class OV4GuiSVT<float, float>;
extern template class OV4GuiSVT<float, double>;
extern template class OV4GuiSVT<float, int>;
extern template class OV4GuiSVT<float, bool>;
extern template class OV4GuiSVT<std::string, std::string>;
