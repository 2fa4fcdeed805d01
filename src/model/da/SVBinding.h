// SVBinding: a live binding of one SV to one element of a device-abstraction parameter. A control
// binding pushes SV changes to the element; a sensor binding copies every value the parameter
// receives into the SV. Values travel raw or in units, optionally through a script in which "sv"
// names the value. Holds plain references to the SV, DA and parameter, so it must go before them; it
// listens to the parameter from construction to destruction. Owned by its binding callback.
#pragma once

#include "model/da/DAParameterListener.h"
#include "model/da/SVBindingInfo.h"
#include "model/structure/ScriptVariableContext.h"

namespace OV4 {

class DAParameterBase;    // the bound parameter
class DeviceAbstraction;  // the bound DA
class SVBase;             // the bound SV

class SVBinding : public ScriptVariableContext, public DAParameterListener {
public:
    /// Resolves the parameter (an unknown id throws BadDAParameterException and nothing is
    /// registered) and listens to it.
    SVBinding(ScriptVariableContext* parentContext, SVBase& sv, DeviceAbstraction& da,
              SVBindingInfo const& info);
    /// Stops listening to the parameter; an SV whose sensor binding this is has none afterwards.
    ~SVBinding() override;
    SVBinding(SVBinding const&) = delete;
    SVBinding& operator=(SVBinding const&) = delete;

    // --- Script variable context: the one variable "sv" ---
    /// Whatever the name: a sensor binding's last parameter value, else the SV's value in units
    /// (read as Admin, with a read notice).
    KivValue getVariable(KivString const& name) override;
    /// Exactly "sv".
    bool hasVariable(KivString const& name) override;
    ScriptVariableContext* getParentContext() override { return _parentContext; }

    // --- Copies ---
    /// A control binding writes the SV's value (raw, or in units through the script) to the element;
    /// with on-change set only when `changed`.
    virtual void copyFromSV(SVBase& sv, bool changed);
    /// A sensor binding writes the bound element's value (raw, or through the script) to the SV.
    virtual void copyFromParameter(DAParameterBase& parameter);
    /// Any element write of the parameter copies the bound element.
    void onChange(DAParameterBase& parameter, DAParameterIndex const& index, bool changed) override;
    /// A sensor binding asks its DA to read the element; nothing otherwise.
    virtual void startSensorRead();

    SVBindingInfo const& getInfo() const { return _info; }
    bool isSensor() const { return _isSensor; }

    static KivString const svString;  ///< "sv"

private:
    /// The script's result for the value, or the value when the result is no number.
    double convert(double value);

    ScriptVariableContext* _parentContext;  ///< not owned
    SVBase& _sv;
    DeviceAbstraction& _da;
    DAParameterBase& _parameter;
    SVBindingInfo _info;
    bool _hasScript;
    bool _isSensor;
    double _lastParameterValue = 0.0;  ///< after the script; 0 before the first sensor copy
};

}  // namespace OV4
