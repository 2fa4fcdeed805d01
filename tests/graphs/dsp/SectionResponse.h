// Test helpers: the exact magnitude of a stored section and the curve grid of the EQ graphs.
//
// The magnitude is |H(e^jω)| evaluated in double with complex arithmetic straight from the five stored
// floats, independent of the curve calculator's closed form and polynomial log.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "graphs/dsp/BiquadCoefs.h"

namespace dsptest {

constexpr double kFs = 48000.0;
constexpr double kPi = 3.14159265358979323846;

/// H(e^jω) of the section at `f` Hz.
inline std::complex<double> response(const sBiquadCoefs& c, double f, double fs = kFs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> num = double(c.b0) + z1 * (double(c.b1) + z1 * double(c.b2));
    const std::complex<double> den = 1.0 - z1 * (double(c.c1) + z1 * double(c.c2));
    return num / den;
}

/// 20·log10 |H(e^jω)| at `f` Hz.
inline double exactDb(const sBiquadCoefs& c, double f, double fs = kFs) {
    return 20.0 * std::log10(std::abs(response(c, f, fs)));
}

/// `count` log-spaced frequencies from 20 Hz to 22 kHz, the EQ graphs' curve grid.
inline std::vector<double> logGrid(int count = 201) {
    std::vector<double> grid;
    for (int i = 0; i < count; ++i) grid.push_back(20.0 * std::pow(22000.0 / 20.0, double(i) / (count - 1)));
    return grid;
}

inline bool allFinite(const sBiquadCoefs& c) {
    return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.c1) &&
           std::isfinite(c.c2);
}

}  // namespace dsptest
