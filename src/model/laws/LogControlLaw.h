// LogControlLaw<float>: a float control law whose normalised position follows the base-10 logarithm
// of the value in units (frequency controls). Everything but the two position operations is the
// linear ControlLaw<float>. Exists for float only.
#pragma once

#include "model/laws/ControlLaw.h"

namespace OV4 {

template <class T>
class LogControlLaw;  // float only

template <>
class LogControlLaw<float> : public ControlLaw<float> {
public:
    LogControlLaw(UnitsFormatter formatter, float min, float max, OutValue<float> minOutValue,
                  OutValue<float> maxOutValue);
    ~LogControlLaw() override;

    /// The logarithmic position of v within min..max. Where the range or the value has no logarithm
    /// (units of 0 or below, as a range starting at 0 Hz has), the linear position.
    double toNormalized(float const& v, float const& min, float const& max) const override;
    /// The value at a logarithmic position; the linear one where the range has no logarithm.
    float fromNormalized(double position, float const& min, float const& max,
                         float const& current) const override;
};

}  // namespace OV4
