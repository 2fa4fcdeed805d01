// CurveCalculator: a graph's band table and the magnitude, in dB, of one band at any frequency.
//
// A plain record owned by value by its graph (the parametric-EQ graph uses 8 rows, the feedback-
// suppression graph 12), which binds the unit's state variables straight into the rows. For each band
// the owner calls prep once, then gainForFreq for every point of the curve. GUI thread only; curves
// are always computed for a 48000 Hz sample rate.
#pragma once

#include <cstdint>

#include "graphs/dsp/BiquadCoefs.h"

class CurveCalculator {
public:
    /// One band as the unit reports it.
    struct BandRow {
        double q = 0.0;          ///< the bell's Q
        double slope = 0.0;      ///< the shelf slope
        double gain = 0.0;       ///< dB
        double frequency = 0.0;  ///< Hz
        int32_t type = 0;        ///< 0 bell, 1 low shelf, 2 high shelf
        int32_t status = 0;      ///< owner's per-band word; not read here
    };

    static constexpr int kRowCount = 12;
    static constexpr float kSampleRate = 48000.0f;

    // --- Curve ---

    /// Designs row `row` (0-based) into `coefs`. The filter type comes from `config` and the row's
    /// type: config 0, 1, 2 pick a family's bell, low shelf or high shelf; any other config designs
    /// every band as "Peaking ZRN". The width is the row's q for a bell (type 0), its slope otherwise.
    /// A band with width 0, a band type outside 0–2 under configs 0–2, or a row outside the table is
    /// designed flat (0 dB everywhere).
    void prep(int row);

    /// The magnitude of `coefs` at `frequency` Hz, in dB, from the closed-form power response and a
    /// polynomial log (within about 0.01 dB). Non-finite coefficients give a non-finite result.
    float gainForFreq(float frequency) const;

    /// A fast base-2 logarithm, within about 0.0013 of log2 for normal x > 0. L(0) ≈ −32.9987, so a
    /// zero power maps to a finite, very low level; a NaN or infinite x is returned unchanged.
    static float fastLog2(float x);

    // --- Data (bound by the owning graph) ---

    int32_t config = 0;                    ///< filter family: 0, 1, 2 or any other value
    sBiquadCoefs coefs = {1, 0, 0, 0, 0};  ///< the section of the band prepared last
    int32_t bandCount = 0;                 ///< rows in use; the owner iterates over them
    BandRow bandRows[kRowCount];
};
