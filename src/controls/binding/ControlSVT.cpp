#include "controls/binding/ControlSVT.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "controls/binding/OV4GuiControlT.h"
#include "core/OV4Exception.h"
#include "core/PeerText.h"
#include "link/ControllerManager.h"

using Tarnhollow::GuiSV;
using Tarnhollow::SV_ASPECT_TYPE;

namespace {

// The float adapters see numbers narrowed to float and write Float32; the text adapters see and
// write text.
float fromMirror(OV4::KivValue const& value, float*) {
    return static_cast<float>(value.toDouble());
}

std::string fromMirror(OV4::KivValue const& value, std::string*) {
    return value.toString();
}

OV4::KivValue toMirror(float value) {
    return OV4::KivValue(value);
}

OV4::KivValue toMirror(std::string const& value) {
    return OV4::KivValue(OV4::KivString(value));
}

// A mirror fires only when a value differs from the one it holds, but a unit that refuses or
// clamps a set answers with the value it kept: without a report the control would go on showing
// what the user gave. While an adapter awaits the answer to its set, its mirror reports unchanged
// values too; per mirror, how many adapters wait and whether the bit was the mirror's own.
struct NotifyRaisedForAnswers {
    int waiting = 0;
    bool ownBit = false;
};

std::map<GuiSV const*, NotifyRaisedForAnswers>& mirrorsAwaitingAnswers() {
    // Never destroyed: an adapter may still go during the program's exit.
    static auto* mirrors = new std::map<GuiSV const*, NotifyRaisedForAnswers>();
    return *mirrors;
}

}  // namespace

// ============================================================================================
// Binding
// ============================================================================================

template <typename T>
ControlSVT<T>::~ControlSVT() {
    stopAwaitingAnswer();
}

template <typename T>
void ControlSVT<T>::unsubscribe() {
    stopAwaitingAnswer();
    ControlSV::unsubscribe();
}

template <typename T>
void ControlSVT<T>::subscribe() {
    if (isEmptyPath()) return;
    if (_controlType < 0 || _controlType > CT_METER_ON_REQUEST_NOTIFY)
        throw OV4::OV4Exception("ControlSV unknown control type while subscribing");
    // The flags only take effect when this call creates the mirror.
    std::shared_ptr<GuiSV> sv =
        _manager.getSV(_path, Tarnhollow::kControlTypeFlags[_controlType], GuiSV::kKeepRawDataType);
    _callback.create(sv, [this](GuiSV& mirror, SV_ASPECT_TYPE aspect) { deliverFromMirror(mirror, aspect); });
    _hasMirror = true;
    _callback.subscribe(_aspect);
    if (_aspect == Tarnhollow::SV_ASPECT_STRING &&
        (_controlType == CT_SUBSCRIBE || _controlType == CT_SUBSCRIBE_NOTIFY_ALL))
        sv->setRawDataType(OV4::KIV_STRING);
    // A control bound to a value another control already mirrors shows it without waiting.
    if (sv->isCurrentValueValid(_aspect)) {
        onSVChangeHandler(*sv, Tarnhollow::SV_ASPECT_ENABLED);
        onSVChangeHandler(*sv, Tarnhollow::SV_ASPECT_EXISTS);
        onSVChangeHandler(*sv, _aspect);
    }
}

template <typename T>
void ControlSVT<T>::attachGUIControl(OV4GuiControl& control) {
    auto& typed = dynamic_cast<OV4GuiControlT<T>&>(control);
    const bool known = std::find(_controls.begin(), _controls.end(), &typed) != _controls.end();
    if (!known) _controls.push_back(&typed);
    try {
        control.initWithControlSV(*this);
    } catch (...) {
        if (!known) _controls.pop_back();
        throw;
    }
}

template <typename T>
size_t ControlSVT<T>::detachGUIControl(OV4GuiControl& control) {
    auto it = std::find_if(_controls.begin(), _controls.end(), [&control](OV4GuiControlT<T>* c) {
        return static_cast<OV4GuiControl*>(c) == &control;
    });
    if (it != _controls.end()) _controls.erase(it);
    return _controls.size();
}

template <typename T>
void ControlSVT<T>::deliverFromMirror(GuiSV& sv, SV_ASPECT_TYPE aspect) noexcept {
    // The mirror calls this from the frame's link processing; a failure here must not end the
    // frame, so it becomes a diagnostic and the controls keep what they showed.
    try {
        onSVChangeHandler(sv, aspect);
        // A report that came while the controls were off (the answers to a set made through an
        // earlier binding reach a new mirror before its subscription's answer) was skipped; the
        // answer then switches them on with that same value, which the mirror does not report again.
        if (aspect == Tarnhollow::SV_ASPECT_ENABLED || aspect == Tarnhollow::SV_ASPECT_EXISTS)
            deliverHeldValue(sv);
    } catch (std::exception const& e) {
        trace(std::string("ControlSV ") + PeerText::escaped(getSVPath()) + ": " +
              PeerText::escaped(e.what()));
    } catch (...) {
        trace(std::string("ControlSV ") + PeerText::escaped(getSVPath()) + ": unknown failure");
    }
}

template <typename T>
void ControlSVT<T>::onSVChangeHandler(GuiSV& sv, SV_ASPECT_TYPE aspect) {
    switch (aspect) {
        case Tarnhollow::SV_ASPECT_STRING:
        case Tarnhollow::SV_ASPECT_UNITS:
        case Tarnhollow::SV_ASPECT_PERCENT:
        case Tarnhollow::SV_ASPECT_ATTRIBUTE:
            if (aspect != _aspect)
                throw OV4::OV4Exception("ControlSV SV handler expected native aspect type");
            if (!sv.isCurrentValueValid(aspect))
                throw OV4::OV4Exception("ControlSV SV handler underlying value not valid");
            stopAwaitingAnswer();
            onSVChange(sv);
            break;
        case Tarnhollow::SV_ASPECT_ENABLED:
            updateSVEnabled(sv.getCurrentValue(aspect).toDouble() != 0);
            break;
        case Tarnhollow::SV_ASPECT_EXISTS:
            updateSVExists(sv.getCurrentValue(aspect).toDouble() != 0);
            break;
        case Tarnhollow::SV_ASPECT_SET_DROPPED:
            // No answer will come; waiting on would keep the mirror reporting unchanged values.
            stopAwaitingAnswer();
            break;
        default:
            break;
    }
}

// ============================================================================================
// Delivery to the controls
// ============================================================================================

// The walks go by index and read the size again after each call: a control's delivery may attach
// or detach controls.

template <typename T>
void ControlSVT<T>::updateControls(T const& value) {
    for (size_t i = 0; i < _controls.size(); ++i) {
        OV4GuiControlT<T>* control = _controls[i];
        if (!control->isEnabled()) continue;
        control->updateControl(value);
        if (i < _controls.size() && _controls[i] == control) control->_hasValue = true;
    }
}

template <typename T>
void ControlSVT<T>::deliverHeldValue(GuiSV const& sv) {
    const bool valued = _aspect == Tarnhollow::SV_ASPECT_STRING || _aspect == Tarnhollow::SV_ASPECT_UNITS ||
                        _aspect == Tarnhollow::SV_ASPECT_PERCENT ||
                        _aspect == Tarnhollow::SV_ASPECT_ATTRIBUTE;
    if (!valued || !sv.isCurrentValueValid(_aspect)) return;
    const T value = currentValue(sv);
    for (size_t i = 0; i < _controls.size(); ++i) {
        OV4GuiControlT<T>* control = _controls[i];
        if (!control->isEnabled() || control->_hasValue) continue;
        control->updateControl(value);
        if (i < _controls.size() && _controls[i] == control) control->_hasValue = true;
    }
}

template <typename T>
void ControlSVT<T>::updateSVEnabled(bool enabled) {
    for (size_t i = 0; i < _controls.size(); ++i) _controls[i]->onSVChangeEnabled(enabled);
}

template <typename T>
void ControlSVT<T>::updateSVExists(bool exists) {
    for (size_t i = 0; i < _controls.size(); ++i) _controls[i]->onSVChangeExists(exists);
}

// ============================================================================================
// Values
// ============================================================================================

template <typename T>
T ControlSVT<T>::currentValue(GuiSV const& sv) const {
    return fromMirror(sv.getCurrentValue(_aspect), static_cast<T*>(nullptr));
}

template <typename T>
T ControlSVT<T>::validValue(char const* failure) const {
    GuiSV* sv = getAtSV();
    if (!sv || !sv->isCurrentValueValid(_aspect)) throw OV4::OV4Exception(failure);
    return currentValue(*sv);
}

template <typename T>
OV4::KivValue ControlSVT<T>::wrap(T const& value) {
    return toMirror(value);
}

template <typename T>
void ControlSVT<T>::requestMeterValue(bool text) const {
    if (_controlType != CT_METER_ON_REQUEST && _controlType != CT_METER_ON_REQUEST_NOTIFY)
        throw OV4::OV4Exception("ControlSV unknown control type while requesting meter");
    if (GuiSV* sv = getAtSV()) sv->requestMeterValue(text ? Tarnhollow::SV_ASPECT_STRING : _aspect);
}

template <typename T>
void ControlSVT<T>::requestValue(bool text) const {
    if (_controlType != CT_SUBSCRIBE && _controlType != CT_METER_ON_REQUEST &&
        _controlType != CT_METER_ON_REQUEST_NOTIFY)
        throw OV4::OV4Exception("ControlSV unknown control type while requesting value");
    if (GuiSV* sv = getAtSV()) sv->requestValue(text ? Tarnhollow::SV_ASPECT_STRING : _aspect);
}

template <typename T>
void ControlSVT<T>::setValue(T const& value, OV4GuiControl const&) {
    GuiSV* sv = getAtSV();
    // Only a set that went out (or waits its turn) is answered; waiting for another would leave the
    // mirror reporting unchanged values until some unrelated report.
    if (sv && sv->setValue(_aspect, wrap(value))) awaitAnswer();
}

template <typename T>
void ControlSVT<T>::awaitAnswer() {
    if (_awaitedMirror || !_hasMirror) return;
    std::shared_ptr<GuiSV> sv = _callback.getSV();
    if (!sv) return;
    NotifyRaisedForAnswers& raised = mirrorsAwaitingAnswers()[sv.get()];
    if (raised.waiting++ == 0) {
        raised.ownBit = (sv->getFlags() & GuiSV::FLAG_NOTIFY_UNCHANGED) != 0;
        sv->setFlags(sv->getFlags() | GuiSV::FLAG_NOTIFY_UNCHANGED);
    }
    _awaitedMirror = std::move(sv);
}

template <typename T>
void ControlSVT<T>::stopAwaitingAnswer() noexcept {
    if (!_awaitedMirror) return;
    const std::shared_ptr<GuiSV> sv = std::move(_awaitedMirror);
    _awaitedMirror = nullptr;
    auto& mirrors = mirrorsAwaitingAnswers();
    const auto found = mirrors.find(sv.get());
    if (found == mirrors.end() || --found->second.waiting > 0) return;
    if (!found->second.ownBit) sv->setFlags(sv->getFlags() & ~uint32_t(GuiSV::FLAG_NOTIFY_UNCHANGED));
    mirrors.erase(found);
}

template <typename T>
void ControlSVT<T>::bumpValue(T const& value, OV4GuiControl const&) {
    if (GuiSV* sv = getAtSV()) sv->bumpValue(_aspect, wrap(value));
}

template <typename T>
void ControlSVT<T>::stepValue(T const& value, OV4GuiControl const&) {
    if (GuiSV* sv = getAtSV()) sv->bumpValue(Tarnhollow::SV_ASPECT_STEP, wrap(value));
}

template class ControlSVT<float>;
template class ControlSVT<std::string>;
