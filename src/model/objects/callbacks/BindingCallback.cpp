/*
 * Passes an SV's changes and sensor-read requests on to the binding it holds, dropping origin and
 * requester; the other hooks keep the base's defaults.
 */
#include "model/objects/callbacks/BindingCallback.h"

#include <string>

namespace OV4 {

void BindingCallback::onSvChange(KivObject&, SVBase& sv, bool changed, GlobalAddress const&) {
    _binding.copyFromSV(sv, changed);
}

void BindingCallback::startSensorRead(KivObject&, SVBase&) {
    _binding.startSensorRead();
}

KivString BindingCallback::toString() {
    return "Binding callback to " + std::to_string(_binding.getInfo().svId);
}

}  // namespace OV4
