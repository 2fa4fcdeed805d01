// BindingCallback: the per-SV callback (type 1) through which a processing object feeds one SV's
// changes and sensor-read requests to the SV's binding. Made and deleted by the object's bind and
// reinit; owns its binding.
#pragma once

#include "model/da/SVBinding.h"
#include "model/objects/callbacks/ObjectCallback.h"

namespace OV4 {

class BindingCallback : public ObjectCallback {
public:
    /// Active, not registered; the binding built from the arguments (an unknown parameter throws).
    BindingCallback(ScriptVariableContext* context, SVBase& sv, DeviceAbstraction& da,
                    SVBindingInfo const& info)
        : _binding(context, sv, da, info) {}

    /// The binding's copy from the SV.
    void onSvChange(KivObject& origin, SVBase& sv, bool changed, GlobalAddress const& requester) override;
    /// The binding's sensor read.
    void startSensorRead(KivObject& origin, SVBase& sv) override;
    /// "Binding callback to " and the SV id.
    KivString toString() override;
    /// 1: one SV.
    unsigned int getType() const override { return 1; }
    unsigned short getSVId() const override { return _binding.getInfo().svId; }

    SVBinding& getBinding() { return _binding; }

private:
    SVBinding _binding;
};

}  // namespace OV4
