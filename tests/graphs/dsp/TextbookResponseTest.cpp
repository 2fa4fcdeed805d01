// The designer's fixed shapes against their textbook responses, computed here from the analog
// prototypes: the audio-EQ cookbook sections (bilinear with the centre prewarped, Ω the prewarped
// ratio), the Butterworth magnitudes, and the resonant low-pass's analog section unwarped.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "graphs/dsp/FilterDesign.h"
#include "tests/graphs/dsp/SectionResponse.h"

using namespace Quillmoor;
using dsptest::exactDb;
using dsptest::kFs;
using dsptest::kPi;
using cplx = std::complex<double>;

namespace {

// Prewarped frequency ratio Ω = tan(πf/fs) / tan(πf0/fs).
double omega(double f, double f0) {
    // Bilinear sections equal their analog prototype at s = jΩ. Ω is 1 at f0 by construction; for
    // f0 = 12 kHz the divisor is tan(π/4) = 1. The tangent grows without bound towards 24 kHz, and
    // the grid ends at 22 kHz.
    return std::tan(kPi * f / kFs) / std::tan(kPi * f0 / kFs);
}

// Takes a squared magnitude, hence the factor 10; magDb takes a complex amplitude and uses 20.
// Passing one kind to the other function would be wrong by a factor of two in decibels.
double powerDb(double p) {
    return 10.0 * std::log10(p);
}
double magDb(cplx h) {
    return 20.0 * std::log10(std::abs(h));
}

// Cookbook shelves: A = 10^(g/40), 1/Q from the shelf slope S.
double shelfInvQ(double A, double S) {
    // A slope of 1 cancels the first term and leaves √2, the Butterworth 1/Q, whatever the gain.
    // Slopes that are too steep make the sum negative and the root NaN: at 15 dB A is 2.371 and
    // the limit is S ≈ 3.52.
    return std::sqrt((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
}

double lowShelfDb(double f, double f0, double g, double S) {
    // A is the square root of the shelf's linear gain. As s goes to 0 the quotient tends to A² =
    // 10^(g/20), the full gain, and for large s to 1. At s = j numerator and denominator have
    // equal magnitude, so A is left, which is half the gain in decibels.
    const double A = std::pow(10.0, g / 40.0), a = std::sqrt(A) * shelfInvQ(A, S);
    const cplx s(0.0, omega(f, f0));
    return magDb(A * (s * s + a * s + A) / (A * s * s + a * s + 1.0));
}

double highShelfDb(double f, double f0, double g, double S) {
    const double A = std::pow(10.0, g / 40.0), a = std::sqrt(A) * shelfInvQ(A, S);
    const cplx s(0.0, omega(f, f0));
    // The low shelf with s replaced by 1/s: the full gain A² now appears for large s and unity at
    // DC.
    return magDb(A * (A * s * s + a * s + 1.0) / (s * s + a * s + A));
}

double notchDb(double f, double f0, double q) {
    // At the centre x is 0, so the power is 0 and the result minus infinity. The comparison loop
    // skips such points through its −30 dB floor.
    const double w = omega(f, f0), x = 1.0 - w * w;
    return powerDb(x * x / (x * x + (w / q) * (w / q)));
}

double highpassDb(double f, double f0, double q) {
    const double w = omega(f, f0), x = 1.0 - w * w;
    // At the corner x is 0 and the power is q², so q = 10 peaks at 20 dB and q = 0.7071 gives −3
    // dB.
    return powerDb(std::pow(w, 4) / (x * x + (w / q) * (w / q)));
}

double butterworthLowDb(double f, double f0) {
    return powerDb(1.0 / (1.0 + std::pow(omega(f, f0), 4)));
}
double butterworthHighDb(double f, double f0) {
    return powerDb(1.0 / (1.0 + std::pow(omega(f, f0), -4)));
}
double firstOrderLowDb(double f, double f0) {
    return powerDb(1.0 / (1.0 + std::pow(omega(f, f0), 2)));
}
double firstOrderHighDb(double f, double f0) {
    return powerDb(1.0 / (1.0 + std::pow(omega(f, f0), -2)));
}

// W² / (s² + (W/q)·s + W²) at the analog frequency the unwarped bilinear transform maps f to.
double resonantLowDb(double f, double f0, double q) {
    const double W = 2.0 * kPi * f0;
    // s carries the warped frequency while W stays unwarped, which is what moves the peak. For f0
    // = 12 kHz the transform places f0 at 96000 rad/s, 1.27 times W = 75398, so the digital peak
    // falls below the set frequency.
    const cplx s(0.0, 2.0 * kFs * std::tan(kPi * f / kFs));
    return magDb(W * W / (s * s + (W / q) * s + W * W));
}

using Reference = std::function<double(double f, double f0, double g, double q)>;

struct Shape {
    eFilterType type;
    Reference reference;
    // False makes the comparison run once for the shape instead of once per gain.
    bool usesGain;
    std::vector<float> widths;  // Q or shelf slope; one placeholder where the shape takes none
};

const std::vector<float> kQs = {0.5f, 0.7071f, 2.0f, 10.0f};
const std::vector<float> kSlopes = {0.3f, 0.7f, 1.0f};  // a 15 dB shelf allows up to about 3.5
const std::vector<float> kUnused = {1.0f};

// The width lists are copied into the entries during static initialisation, so they must stay
// defined above this table. Types without a closed-form reference here, such as the bells, are
// left to the other design tests.
const Shape kShapes[] = {
    {FT_NOTCH, [](double f, double f0, double, double q) { return notchDb(f, f0, q); }, false, kQs},
    {FT_LOWPASS_1, [](double f, double f0, double, double) { return firstOrderLowDb(f, f0); }, false,
     kUnused},
    {FT_LOWPASS_2, [](double f, double f0, double, double) { return butterworthLowDb(f, f0); }, false,
     kUnused},
    {FT_LOWPASS_RESONANT, [](double f, double f0, double, double q) { return resonantLowDb(f, f0, q); },
     false, kQs},
    {FT_HIGHPASS_1, [](double f, double f0, double, double) { return firstOrderHighDb(f, f0); }, false,
     kUnused},
    {FT_HIGHPASS_2, [](double f, double f0, double, double) { return butterworthHighDb(f, f0); }, false,
     kUnused},
    {FT_HIGHPASS_RESONANT, [](double f, double f0, double, double q) { return highpassDb(f, f0, q); }, false,
     kQs},
    {FT_LOW_SHELF_2, [](double f, double f0, double g, double q) { return lowShelfDb(f, f0, g, q); }, true,
     kSlopes},
    {FT_HIGH_SHELF_2, [](double f, double f0, double g, double q) { return highShelfDb(f, f0, g, q); }, true,
     kSlopes},
    {FT_ALLPASS_1, [](double, double, double, double) { return 0.0; }, false, kUnused},
    {FT_ALLPASS_2, [](double, double, double, double) { return 0.0; }, false, kQs},
};

const float kCorners[] = {200.0f, 1000.0f, 5000.0f, 12000.0f, 20000.0f};
const float kTextbookGains[] = {-15.0f, -6.0f, 4.0f, 15.0f};

}  // namespace

TEST(TextbookResponse, FixedShapesMatchTheirTextbookResponsesWithinFiveHundredthsOfADecibel) {
    const std::vector<double> grid = dsptest::logGrid();
    for (const Shape& shape : kShapes)
        for (float f0 : kCorners)
            for (float q : shape.widths)
                for (float g : kTextbookGains) {
                    // The one gain that is kept, −15 dB, still goes to the designer, so a shape
                    // that wrongly reacted to gain would miss its reference.
                    if (!shape.usesGain && g != kTextbookGains[0]) continue;
                    sBiquadCoefs c{};
                    FilterDesign(f0, g, q, float(kFs), shape.type, &c);
                    double worst = 0.0, worstAt = 0.0;
                    for (double f : grid) {
                        const double expected = shape.reference(f, f0, g, q);
                        // Near a zero of the response a tiny coefficient error becomes many
                        // decibels, so points at or below −30 dB are not compared. This also drops
                        // the minus infinity at the notch centre.
                        if (expected <= -30.0) continue;
                        const double error = std::fabs(exactDb(c, f) - expected);
                        if (error > worst) worst = error, worstAt = f;
                    }
                    EXPECT_LT(worst, 0.05) << "type " << shape.type << " f0 " << f0 << " q " << q << " g "
                                           << g << ": worst at " << worstAt << " Hz";
                }
}

// At the crossover the low-pass is 1/(j√2) and the high-pass −1/(j√2). Both squares are −1/2, so
// the branches meet in phase and sum to magnitude 1.
TEST(TextbookResponse, ButterworthPairSquaredIsALinkwitzRileyCrossover) {
    for (float f0 : kCorners) {
        sBiquadCoefs low{}, high{};
        FilterDesign(f0, 0, 1, float(kFs), FT_LOWPASS_2, &low);
        FilterDesign(f0, 0, 1, float(kFs), FT_HIGHPASS_2, &high);
        // Each branch is the section twice over, −6.02 dB at the crossover; together they are all-pass.
        EXPECT_NEAR(2 * exactDb(low, f0), -6.0206, 0.01) << f0;
        EXPECT_NEAR(2 * exactDb(high, f0), -6.0206, 0.01) << f0;
        for (double f : dsptest::logGrid()) {
            // The branches are added as complex values; adding magnitudes would ignore the phase
            // on which the flat sum depends.
            const cplx l = dsptest::response(low, f), h = dsptest::response(high, f);
            ASSERT_NEAR(magDb(l * l + h * h), 0.0, 0.01) << f0 << " at " << f;
        }
    }
}
