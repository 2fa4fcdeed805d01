#include "graphs/dsp/CurveCalculator.h"

#include <cmath>
#include <cstring>

#include "graphs/dsp/FilterDesign.h"

namespace {

using Quillmoor::eFilterType;

// Bell, low shelf and high shelf of the equaliser families selected by config 0, 1 and 2.
constexpr eFilterType kFamilies[3][3] = {
    {Quillmoor::FT_PEAKING_TAVEL, Quillmoor::FT_LOW_SHELF_ZNTA, Quillmoor::FT_HIGH_SHELF_ZNTA},
    {Quillmoor::FT_PEAKING_ZNTA, Quillmoor::FT_LOW_SHELF_ZNTA, Quillmoor::FT_HIGH_SHELF_ZNTA},
    {Quillmoor::FT_PEAKING_QLPLUS, Quillmoor::FT_LOW_SHELF_QLPLUS, Quillmoor::FT_HIGH_SHELF_QLPLUS},
};

constexpr float kLog10Of2 = 0.30103f;

}  // namespace

// --- Curve ---

void CurveCalculator::prep(int row) {
    if (row < 0 || row >= kRowCount) {
        Quillmoor::FilterDesign(0.0f, 0.0f, 0.0f, kSampleRate, Quillmoor::FT_FLAT, &coefs);
        return;
    }
    const BandRow& band = bandRows[row];
    const uint32_t shape = static_cast<uint32_t>(band.type);

    eFilterType type = Quillmoor::FT_PEAKING_ZRN;
    if (config >= 0 && config <= 2) type = shape <= 2 ? kFamilies[config][shape] : Quillmoor::FT_FLAT;

    // The feedback-suppression graph leaves every type at 0, so it always designs from q.
    const float width = static_cast<float>(shape == 0 ? band.q : band.slope);
    // A width of 0 is the unit's way of switching a band off; several shapes would divide by it.
    if (width == 0.0f) type = Quillmoor::FT_FLAT;

    Quillmoor::FilterDesign(static_cast<float>(band.frequency), static_cast<float>(band.gain), width,
                            kSampleRate, type, &coefs);
}

float CurveCalculator::gainForFreq(float frequency) const {
    const double s =
        std::sin(3.141592653589793 * static_cast<double>(frequency) * static_cast<double>(1.0f / 48000.0f));
    const double phi = s * s;
    const double b0 = coefs.b0, b1 = coefs.b1, b2 = coefs.b2, c1 = coefs.c1, c2 = coefs.c2;
    const double sumB = b0 + b1 + b2;
    const double sumA = 1.0 - c1 - c2;
    const float N = static_cast<float>(sumB * sumB - 4.0 * phi * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2) +
                                       16.0 * phi * phi * b0 * b2);
    const float D =
        static_cast<float>(sumA * sumA - 4.0 * phi * (c1 * c2 - c1 - 4.0 * c2) - 16.0 * phi * phi * c2);
    return 10.0f * (kLog10Of2 * fastLog2(N) - kLog10Of2 * fastLog2(D));
}

float CurveCalculator::fastLog2(float x) {
    // Read from its bits, a NaN or infinity would pass for a finite power of some ±350 dB.
    if (!std::isfinite(x)) return x;
    int e = -32;
    float m = 0.5f;
    if (x != 0.0f) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        e = static_cast<int>((bits >> 23) & 0xFFu) - 126;
        bits = (bits & 0x807FFFFFu) | (126u << 23);
        std::memcpy(&m, &bits, sizeof m);
    }
    return ((1.2313379f * m - 4.1180587f) * m + 6.021541f) * m - 3.1338398f + static_cast<float>(e);
}
