/*
 * Carries values between an SV and one parameter element, in a direction fixed at construction by
 * whether the parameter is a sensor. Control values enter through copyFromSV, sensor values
 * through onChange and copyFromParameter. Both can pass through a script that reads "sv" back from
 * this object.
 */
#include "model/da/SVBinding.h"

#include "core/addresses/InternalAddress.h"
#include "model/da/DAParameterBase.h"
#include "model/da/DeviceAbstraction.h"
#include "model/scripting/ScriptManager.h"
#include "model/sv/SVBase.h"

namespace OV4 {

KivString const SVBinding::svString = "sv";

SVBinding::SVBinding(ScriptVariableContext* parentContext, SVBase& sv, DeviceAbstraction& da,
                     SVBindingInfo const& info)
    : _parentContext(parentContext),
      _sv(sv),
      _da(da),
      _parameter(da.getParameterBase(info.parameterId)),
      _info(info),
      _hasScript(!info.script.empty()),
      _isSensor(_parameter.isSensor()) {
    _parameter.addListener(this);
}

SVBinding::~SVBinding() {
    _parameter.removeListener(this);
    // The SV may outlive its binding (bindings dropped by their object); it must not read a gone one.
    if (_sv.sensorBinding == this) _sv.sensorBinding = nullptr;
}

// --- Script variable context ---

KivValue SVBinding::getVariable(KivString const&) {
    if (_isSensor) return KivValue(_lastParameterValue);
    return KivValue(_sv.getValueAsUnits(Admin, true));
}

bool SVBinding::hasVariable(KivString const& name) {
    return name == svString;
}

// --- Copies ---

double SVBinding::convert(double value) {
    // Passing this as the context lets the script's "sv" reach getVariable.
    return ScriptManager::getScriptManager()->evaluate(_info.script, this, value);
}

void SVBinding::copyFromSV(SVBase& sv, bool changed) {
    // A sensor parameter is only ever written by its hardware.
    if (_isSensor) return;
    if (!changed && _info.onChange) return;
    // A raw copy returns before the conversion, so a configured script is not run.
    if (_info.rawCopy) {
        _da.setParameterFromKivValue(_info.parameterId, sv.getValueAsKivValue(Admin, true), _info.index);
        return;
    }
    double x = sv.getValueAsUnits(Admin, true);
    if (_hasScript) x = convert(x);
    _da.setParameterFromDouble(_info.parameterId, x, _info.index);
}

void SVBinding::copyFromParameter(DAParameterBase& parameter) {
    // onChange also arrives here for control bindings; without this check, element writes would
    // flow back into the SV.
    if (!_isSensor) return;
    if (_info.rawCopy) {
        _sv.setValueFromKivValue(parameter.getValueAsKivValue(_info.index), Admin, true);
        return;
    }
    double x = parameter.getValueAsDouble(_info.index);
    // While the script runs, "sv" is the raw parameter value.
    _lastParameterValue = x;
    if (_hasScript) {
        x = convert(x);
        // With a script that doubles "sv", a reading of 3 is seen as 3 during the run, then 6 is
        // kept and sent to the SV.
        _lastParameterValue = x;
    }
    _sv.setValueFromUnits(x, Admin, true);
}

void SVBinding::onChange(DAParameterBase& parameter, DAParameterIndex const&, bool) {
    // The written index is ignored, so a write to another element copies the bound one again.
    copyFromParameter(parameter);
}

void SVBinding::startSensorRead() {
    if (_isSensor) _da.startSensorRead(_parameter, _info.index);
}

}  // namespace OV4
