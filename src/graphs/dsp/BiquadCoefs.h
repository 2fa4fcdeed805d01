// sBiquadCoefs: one second-order digital section as the unit's equaliser stores it.
//
// H(z) = (b0 + b1·z⁻¹ + b2·z⁻²) / (1 − c1·z⁻¹ − c2·z⁻²): the denominator is normalised to a leading 1
// and its other two coefficients are kept negated (c1 = −a1, c2 = −a2 of the usual 1 + a1·z⁻¹ + a2·z⁻²).
// A plain value owned by its caller; the designer only writes it.
#pragma once

struct sBiquadCoefs {
    float b0;
    float b1;
    float b2;
    float c1;  ///< −a1
    float c2;  ///< −a2
};
