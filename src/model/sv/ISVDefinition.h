// ISVDefinition<T>: the typed questions a state variable of type T asks its definition: the range,
// the default and the control law. Until an SV holds an override of its own, these are its limits.
#pragma once

#include "model/laws/ControlLaw.h"
#include "model/sv/ISVDefinitionBase.h"

namespace OV4 {

template <class T>
class ISVDefinition : public ISVDefinitionBase {
public:
    virtual T getDefault() const = 0;
    virtual T getMin() const = 0;
    virtual T getMax() const = 0;
    /// The law of the class id, or the value type's default law; never missing.
    virtual ControlLaw<T> const& getControlLaw() const = 0;
};

}  // namespace OV4
