// ControlSVT<T>: the typed half of an adapter, for controls that work in float or std::string.
//
// Keeps the attached controls (not owned) in the order attached, subscribes to the mirror and
// turns its changes into updateControl calls on the enabled controls, and wraps the controls'
// writes as Float32 or String values. Writes never change what the controls show: the display
// follows only when the unit's reply comes back through the mirror, and the first reply after a
// set that went out is delivered even when it repeats the value the mirror held, so a control that showed
// what the user gave (a typed figure the unit refused or clamped) comes back to the unit's value. The
// concrete adapters are ControlSVString (aspect 0), ControlSVUnits (1), ControlSVPercent (2) and
// ControlAttribute (9). Instantiated for float and std::string only. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "core/values/KivValue.h"

template <typename T>
class OV4GuiControlT;  // the controls the adapter delivers to

template <typename T>
class ControlSVT : public ControlSV {
public:
    using ControlSV::subscribe;

    /// Stops waiting for the answer to a set.
    ~ControlSVT() override;

    // --- Binding ---
    /// Does nothing for an empty path. Otherwise: a control type above 4 throws OV4::OV4Exception
    /// "ControlSV unknown control type while subscribing"; the mirror is fetched with the control
    /// type's flags and the change callback registered for the adapter's aspect; a text adapter of
    /// control type 0 or 1 then makes the mirror's raw data type String; when the mirror already
    /// holds a valid value of the aspect, enabled (6), exists (7) and the value are delivered at once,
    /// in that order.
    void subscribe() override;
    /// Stops waiting for the answer to a set, then removes the change callback.
    void unsubscribe() override;
    /// The control must be an OV4GuiControlT<T> (else std::bad_cast).
    void attachGUIControl(OV4GuiControl& control) override;
    size_t detachGUIControl(OV4GuiControl& control) override;

    /// The change callback's body, with the mirror and the aspect it reports: aspects 0, 1, 2 and 9
    /// must be the adapter's own (else OV4::OV4Exception "ControlSV SV handler expected native aspect
    /// type") and valid (else "ControlSV SV handler underlying value not valid"), and are delivered;
    /// 6 and 7 switch the controls on or off; a dropped set (SV_ASPECT_SET_DROPPED) ends the wait
    /// for its answer; every other aspect is ignored.
    void onSVChangeHandler(Tarnhollow::GuiSV& sv, Tarnhollow::SV_ASPECT_TYPE aspect);

    // --- Delivery to the controls ---
    /// updateControl on every enabled control, which then has a value; disabled ones are skipped.
    virtual void updateControls(T const& value);
    /// onSVChangeEnabled / onSVChangeExists on every attached control, enabled or not.
    virtual void updateSVEnabled(bool enabled);
    virtual void updateSVExists(bool exists);

    // --- Values ---
    /// The mirror's current value of the aspect; throws when it holds no valid one.
    virtual T getValue() const = 0;
    /// Asks the unit for a meter reading (text aspect when `text`, else the adapter's aspect).
    /// Control types 3 and 4 only, else OV4::OV4Exception "ControlSV unknown control type while
    /// requesting meter".
    virtual void requestMeterValue(bool text) const;
    /// Asks the unit for the value once (text aspect when `text`, else the adapter's aspect).
    /// Control types 0, 3 and 4 only, else OV4::OV4Exception "ControlSV unknown control type while
    /// requesting value".
    virtual void requestValue(bool text) const;
    /// Writes the value to the adapter's aspect (Float32 or String); `control` is not used. When the
    /// set went out, the unit's next report of the aspect reaches the controls even when it is
    /// unchanged, unless the set is dropped before it is answered (connection lost, output queue
    /// full); a set never sent (no connection, a value or path the line cannot carry) changes nothing.
    virtual void setValue(T const& value, OV4GuiControl const& control);
    /// Bumps the adapter's aspect by the value.
    virtual void bumpValue(T const& value, OV4GuiControl const& control);
    /// Bumps the step aspect (8) by the value, whatever the adapter's aspect.
    virtual void stepValue(T const& value, OV4GuiControl const& control);

    std::vector<OV4GuiControlT<T>*> const& getControls() const { return _controls; }

protected:
    using ControlSV::ControlSV;

    /// The mirror's value of the adapter's aspect as T: a number narrowed to float, or text.
    T currentValue(Tarnhollow::GuiSV const& sv) const;
    /// currentValue of a valid value; throws OV4::OV4Exception `failure` when there is none.
    T validValue(char const* failure) const;
    static OV4::KivValue wrap(T const& value);

    std::vector<OV4GuiControlT<T>*> _controls;  ///< attached, in order (not owned)

private:
    void deliverFromMirror(Tarnhollow::GuiSV& sv, Tarnhollow::SV_ASPECT_TYPE aspect) noexcept;
    /// Hands the mirror's valid value to each enabled control that has none yet.
    void deliverHeldValue(Tarnhollow::GuiSV const& sv);
    /// Makes the mirror report its next value of the aspect even when unchanged.
    void awaitAnswer();
    /// Gives the mirror its own notify setting back once no adapter waits on it any more.
    void stopAwaitingAnswer() noexcept;

    /// The mirror a set went to while its answer is awaited (kept alive meanwhile), else null.
    std::shared_ptr<Tarnhollow::GuiSV> _awaitedMirror;
};

extern template class ControlSVT<float>;
extern template class ControlSVT<std::string>;
