/*
 * Maps between values and positions on a base-10 logarithmic scale, working in units and handing
 * over to the linear ControlLaw<float> where a logarithm does not exist.
 */
#include "model/laws/LogControlLaw.h"

#include <cmath>
#include <utility>

namespace OV4 {

LogControlLaw<float>::LogControlLaw(UnitsFormatter formatter, float min, float max,
                                    OutValue<float> minOutValue, OutValue<float> maxOutValue)
    : ControlLaw<float>(formatter, min, max, std::move(minOutValue), std::move(maxOutValue)) {}

LogControlLaw<float>::~LogControlLaw() = default;

double LogControlLaw<float>::toNormalized(float const& v, float const& min, float const& max) const {
    float const lower = clampToLaw(min);
    float const upper = clampToLaw(max);
    double uv = toUnits(v);
    double ulo = toUnits(lower);
    double uhi = toUnits(upper);
    // End positions are matched before the logarithm test, so they keep 0 and 1 even when their
    // units are 0 or below.
    if (hasMinOut() && v == getMinOutValue().value) return 0.0;
    if (hasMaxOut() && v == getMaxOutValue().value) return 1.0;
    // Written as a negation so that a NaN also takes the linear path.
    if (!(uv > 0.0 && ulo > 0.0 && uhi > 0.0)) return ControlLaw<float>::toNormalized(v, min, max);
    double llo = std::log10(ulo);
    double lhi = std::log10(uhi);
    // Equal ends would divide by zero below.
    if (lhi == llo) return 0.0;
    // For 200 in a range of 20 to 20000 units: (2.301 - 1.301) / (4.301 - 1.301) = 1/3.
    return (std::log10(uv) - llo) / (lhi - llo);
}

float LogControlLaw<float>::fromNormalized(double position, float const& min, float const& max,
                                           float const& current) const {
    double x = rangeCheckNormalized(position);
    float const lower = clampToLaw(min);
    float const upper = clampToLaw(max);
    if (x == 0.0 && hasMinOut()) return getMinOutValue().value;
    if (x == 1.0 && hasMaxOut()) return getMaxOutValue().value;
    double ulo = toUnits(lower);
    double uhi = toUnits(upper);
    if (!(ulo > 0.0 && uhi > 0.0)) return ControlLaw<float>::fromNormalized(position, min, max, current);
    double llo = std::log10(ulo);
    double lhi = std::log10(uhi);
    // The inverse of toNormalized(): position 1/3 in 20 to 20000 units gives 10^2.301, about 200.
    return fromUnits(std::pow(10.0, x * (lhi - llo) + llo));
}

}  // namespace OV4
