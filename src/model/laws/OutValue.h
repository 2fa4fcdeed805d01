// OutValue<T>: a labelled end position of a ControlLaw<T>, with the raw value it stands for.
#pragma once

#include "model/laws/OutValueBase.h"

namespace OV4 {

template <class T>
class OutValue : public OutValueBase {
public:
    /// Unused, with an empty label and a zero or empty value.
    OutValue() : value() {}

    /// The raw value of the end position; read only while `used` is set.
    T value;
};

}  // namespace OV4
