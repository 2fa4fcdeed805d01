/*
 * Turns one band's settings into biquad coefficients, with one closed-form recipe per filter type.
 * FilterDesign first works out terms that many types share (the angle w, its sine and cosine, the
 * prewarped tangent K, the linear gain A), then a single switch case shapes them, some through the
 * peaking and shelf helpers. Results leave through store, which fixes the order and sign of the
 * five values. No state survives a call, so the only output is the caller's struct.
 */
#include "graphs/dsp/FilterDesign.h"

#include <cmath>

namespace Quillmoor {

namespace {

// The unit's designer works in single precision with these rounded constants; keeping them makes
// the drawn curve follow the section the unit actually runs.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr double kTwoPiD = 6.2831854820251465;  // the single-precision 2π, widened
constexpr float kSqrt2 = 1.4142135f;
constexpr double kSqrt2D = 1.4142135623730951;

// The feedback terms c1 and c2 arrive already negated, so a section runs as y = b0·x + b1·x1 +
// b2·x2 + c1·y1 + c2·y2. Each caller has also divided by the leading denominator coefficient; a
// recipe that forgets either step changes the filter or makes it unstable.
void store(sBiquadCoefs* out, float b0, float b1, float b2, float c1, float c2) {
    out->b0 = b0;
    out->b1 = b1;
    out->b2 = b2;
    out->c1 = c1;
    out->c2 = c2;
}

float tanF(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
// A negative argument gives NaN, which is how an out-of-range slope or shape reaches the
// coefficients.
float sqrtD(double x) {
    return static_cast<float>(std::sqrt(x));
}

// Bilinear form of (P + 2·A·T·s + F·s²) / (P + 2·T·s + F·s²), the peaking section of types 1 and 18;
// a cut is built as the exact reciprocal of the lift of the same size.
void designPeakingZnta(float K, float A, float g, float B, sBiquadCoefs* out) {
    // P equals F·K², so at the centre, s = jK, the P and F terms cancel and only the middle terms
    // remain, leaving a gain of exactly A. At 0 Hz and at fs/2 the gain is 1. B acts as the Q of
    // the denominator for a lift.
    const float T = 2.0f * K;
    const float P = B * T * T;
    const float F = 4.0f * B;
    if (g >= 0.0f) {
        const float d = 2.0f * T + P + F;
        store(out, (P + 2.0f * A * T + F) / d, 2.0f * (P - F) / d, (P - 2.0f * A * T + F) / d,
              -2.0f * (P - F) / d, -(P - 2.0f * T + F) / d);
    } else {
        // This is the lift formula for 1/A with numerator and denominator swapped, both scaled by
        // A to avoid the division.
        const float d = 2.0f * T + A * P + A * F;
        store(out, A * (2.0f * T + P + F) / d, 2.0f * A * (P - F) / d, A * (P - 2.0f * T + F) / d,
              -2.0f * A * (P - F) / d, -(A * P - 2.0f * T + A * F) / d);
    }
}

// (1 + x·K + K², 2(K² − 1), 1 − x·K + K²) over the same with y: the peaking form of types 20 and 21,
// whose gain at the centre is x / y.
void designPeakingXY(float K, float x, float y, sBiquadCoefs* out) {
    const float K2 = K * K;
    const float n = 1.0f + y * K + K2;
    store(out, (1.0f + x * K + K2) / n, 2.0f * (K2 - 1.0f) / n, (1.0f - x * K + K2) / n,
          -2.0f * (K2 - 1.0f) / n, -(1.0f - y * K + K2) / n);
}

// The shape factor m of the ZNTA shelves; real only for 0 < q < 29.6.
float zntaShelfM(float q) {
    // At q = 1 this is sqrt(5.623 / 53.791), about 0.323. The denominator falls to zero near q =
    // 29.6 and is negative beyond it.
    return sqrtD(static_cast<double>(5.623413f * q) / (55.671440848502385 - 1.8806657446014681 * q));
}

// Writes N/D for a lift, D/N for a cut: the ZNTA shelves' cut is the exact reciprocal of their lift.
void storeShelfZnta(float g, float N0, float N1, float N2, float D0, float D1, float D2, sBiquadCoefs* out) {
    // A gain of 0 takes the lift branch; both shelves then have N equal to D, so the section is
    // flat.
    if (g >= 0.0f)
        store(out, N0 / D0, N1 / D0, N2 / D0, -D1 / D0, -D2 / D0);
    else
        store(out, D0 / N0, D1 / N0, D2 / N0, -N1 / N0, -N2 / N0);
}

// Shared terms of the QL+ shelves. The slope polynomial e turns negative below q ≈ 0.5617, and
// then W is NaN.
struct QlShelf {
    float e;
    float W;
    // U is √A·W, so U²/W² is A, the full shelf gain; the two QL+ shelves differ in which end of
    // the spectrum receives it.
    float U;
};

QlShelf qlShelf(float g, float q) {
    const float e =
        5.2122e-4f * q * q * q * q - 0.012491f * q * q * q + 0.10729f * q * q - 0.056105f * q - 1.7533e-4f;
    const double A = std::pow(10.0, 0.05 * static_cast<double>(g));
    double v;
    // The formulas on either side of 6 dB nearly meet: there A is 1.995, 4·√A gives 5.650 and
    // 4·A/√2 gives 5.643.
    if (g >= 6.0f)
        v = 4.0 * A / kSqrt2D;
    else if (g > 0.0f)
        v = 4.0 * std::sqrt(A);
    else if (g == 0.0f)
        v = A + 1e-6;  // keeps A² − v² away from zero so a flat shelf is not 0/0
    else if (g > -6.0f)
        v = std::sqrt(A) / 4.0;
    else
        v = kSqrt2D * A / 4.0;
    // With g = 0, A and R are both 1, so the two differences below have equal size, W becomes the
    // fourth root of e and U equals W: a flat section.
    const double R = A - (A - 1.0) * v;
    const double W =
        std::sqrt(std::fabs(v * v - R) * std::sqrt(static_cast<double>(e)) / std::fabs(A * A - v * v));
    return {e, static_cast<float>(W), static_cast<float>(std::sqrt(A) * W)};
}

}  // namespace

// --- Designer ---

void FilterDesign(float f, float g, float q, float fs, eFilterType type, sBiquadCoefs* out) {
    // The bound is the last enumerator. A shape added after it must become the new bound, or its
    // case in the switch is not reached.
    if (static_cast<uint32_t>(type) > FT_HIGH_SHELF_QLPLUS) return;

    const float w = kTwoPi * f / fs;
    const float cw = static_cast<float>(std::cos(static_cast<double>(w)));
    const float sw = static_cast<float>(std::sin(static_cast<double>(w)));
    // K is 0 at f = 0 and grows without limit towards fs/2, so f belongs strictly between them.
    // High shelf 1, the Tavel bell and the QL+ low shelf divide by this tangent.
    const float K = tanF(w / 2.0f);
    const float alpha = sw / (2.0f * q);
    const float A = std::pow(10.0f, 0.05f * g);

    switch (type) {
        case FT_PEAKING: {
            // The points with half the dB gain lie f/q Hz apart on the digital axis: 500 Hz for f
            // = 1000 and q = 2. This holds while f/q is below fs/2, where the tangent has its
            // pole.
            const float k = static_cast<float>(std::tan(static_cast<double>(w / (2.0f * q))) /
                                               std::sqrt(static_cast<double>(A)));
            const float n = 1.0f + k;
            store(out, (1.0f + A * k) / n, -2.0f * cw / n, (1.0f - A * k) / n, 2.0f * cw / n,
                  -(1.0f - k) / n);
            break;
        }
        case FT_PEAKING_ZNTA: {
            // The two constants multiply to about 1.033, so B is slightly more than q.
            const float B = static_cast<float>(static_cast<double>(q * 5.623413f) * 0.18373298739309971);
            designPeakingZnta(K, A, g, B, out);
            break;
        }
        case FT_BANDPASS: {
            // Band edges with fL·fH = f² and fH − fL = f/q, each warped on its own.
            const float u = 1.0f / q;
            // With q = 1, u is 1 and r is 2.236, so the edges are 0.618·f and 1.618·f: their
            // product is f² and their distance f.
            const float r = std::sqrt(u * u + 4.0f);
            const float fL = f * (r - u) / 2.0f;
            const float fH = f * (r + u) / 2.0f;
            const float vL = tanF(kPi * fL / fs);
            const float vH = tanF(kPi * fH / fs);
            const float D = vH - vL;
            const float M = vL * vH;
            const float n = 1.0f + D + M;
            store(out, A * D / n, 0.0f, -A * D / n, 2.0f * (1.0f - M) / n, -(1.0f - D + M) / n);
            break;
        }
        case FT_NOTCH: {
            const float n = 1.0f + alpha;
            store(out, 1.0f / n, -2.0f * cw / n, 1.0f / n, 2.0f * cw / n, -(1.0f - alpha) / n);
            break;
        }
        case FT_LOWPASS_1: {
            const float K1 = tanF(kPi * f / fs);
            const float n = 1.0f + K1;
            // The gain is 1 at 0 Hz and 0 at fs/2. For f = fs/4, K1 is 1, which gives 0.5, 0.5 and
            // no feedback.
            store(out, K1 / n, K1 / n, 0.0f, (1.0f - K1) / n, 0.0f);
            break;
        }
        case FT_LOWPASS_2: {
            const float K1 = tanF(kPi * f / fs);
            const float KK = K1 * K1;
            const float n = KK + kSqrt2 * K1 + 1.0f;
            store(out, KK / n, 2.0f * KK / n, KK / n, -2.0f * (KK - 1.0f) / n,
                  -(KK - kSqrt2 * K1 + 1.0f) / n);
            break;
        }
        case FT_LOWPASS_RESONANT: {
            // Analog rad/s, not divided by fs: the section is transformed without prewarping.
            const float W = kTwoPi * f;
            // The corner therefore lands low: 10000 Hz at a rate of 48000 Hz is realised near 8855
            // Hz.
            BilinearTx2nd(0.0f, 0.0f, W * W, 1.0f, W / q, W * W, fs, out);
            break;
        }
        case FT_HIGHPASS_1: {
            const float K1 = tanF(kPi * f / fs);
            const float p = (1.0f - K1) / (1.0f + K1);
            // Scales the gain at fs/2 to 1, since the section there evaluates to 2·b0 / (1 + p).
            const float b0 = (1.0f + p) / 2.0f;
            store(out, b0, -b0, 0.0f, p, 0.0f);
            break;
        }
        case FT_HIGHPASS_2: {
            const float a = sw * 0.70710677f;  // Q fixed at 1/√2
            const float n = 1.0f + a;
            const float b0 = (1.0f + cw) / (2.0f * n);
            store(out, b0, -2.0f * b0, b0, 2.0f * cw / n, -(1.0f - a) / n);
            break;
        }
        case FT_HIGHPASS_RESONANT: {
            const float n = 1.0f + alpha;
            store(out, (1.0f + cw) / (2.0f * n), -(1.0f + cw) / n, (1.0f + cw) / (2.0f * n), 2.0f * cw / n,
                  -(1.0f - alpha) / n);
            break;
        }
        case FT_LOW_SHELF_1: {
            // Dividing by √A puts half the dB gain at f: a 12 dB shelf gives 6 dB there, 12 dB at
            // 0 Hz and 0 dB at fs/2. High shelf 1 mirrors this.
            const float k = K / std::sqrt(A);
            const float n = 1.0f + k;
            store(out, (1.0f + A * k) / n, -(1.0f - A * k) / n, 0.0f, (1.0f - k) / n, 0.0f);
            break;
        }
        case FT_LOW_SHELF_2:
        case FT_HIGH_SHELF_2: {
            // As is the square root of the linear gain, hence g / 40; the shelf's full gain is
            // As².
            const float As = std::pow(10.0f, g / 40.0f);
            // The root is real up to q = (As² + 1) / (As − 1)². For 12 dB, As is 1.995 and the
            // steepest slope is about 5.03; past it beta is NaN.
            const float beta = sw * sqrtD((As * As + 1.0f) / q - (As - 1.0f) * (As - 1.0f));
            const float ap = As + 1.0f;
            const float am = As - 1.0f;
            if (type == FT_LOW_SHELF_2) {
                const float a0 = ap + am * cw + beta;
                store(out, As * (ap - am * cw + beta) / a0, 2.0f * As * (am - ap * cw) / a0,
                      As * (ap - am * cw - beta) / a0, 2.0f * (am + ap * cw) / a0,
                      -(ap + am * cw - beta) / a0);
            } else {
                const float a0 = ap - am * cw + beta;
                store(out, As * (ap + am * cw + beta) / a0, -2.0f * As * (am + ap * cw) / a0,
                      As * (ap + am * cw - beta) / a0, -2.0f * (am - ap * cw) / a0,
                      -(ap - am * cw - beta) / a0);
            }
            break;
        }
        case FT_LOW_SHELF_ZNTA: {
            // The shelf is designed for the size of the gain only; storeShelfZnta applies the sign
            // of g.
            const float Aa = std::pow(10.0f, std::fabs(g) / 20.0f);
            const float sA = std::sqrt(Aa);
            const float T = 2.0f * K;
            const float m = zntaShelfM(q);
            const float P = m * T * T;
            // The factor sA balances P and F so that the gain at f is sA, half the shelf's dB. The
            // high shelf puts the factor on P instead, because its gain goes to the other end.
            const float F = 4.0f * m * sA;
            storeShelfZnta(g, Aa * P + 2.0f * Aa * T + F, 2.0f * (Aa * P - F), Aa * P - 2.0f * Aa * T + F,
                           P + 2.0f * sA * T + F, 2.0f * (P - F), P - 2.0f * sA * T + F, out);
            break;
        }
        case FT_HIGH_SHELF_1: {
            const float k = 1.0f / (K * std::sqrt(A));
            const float n = 1.0f + k;
            store(out, (1.0f + A * k) / n, (1.0f - A * k) / n, 0.0f, -(1.0f - k) / n, 0.0f);
            break;
        }
        case FT_HIGH_SHELF_ZNTA: {
            const float Aa = std::pow(10.0f, std::fabs(g) / 20.0f);
            const float sA = std::sqrt(Aa);
            const float T = 2.0f * K;
            const float m = zntaShelfM(q);
            const float P = m * T * T * sA;
            const float F = 4.0f * m;
            storeShelfZnta(g, P + 2.0f * Aa * T + F * Aa, 2.0f * (P - F * Aa), P - 2.0f * Aa * T + F * Aa,
                           P + 2.0f * sA * T + F, 2.0f * (P - F), P - 2.0f * sA * T + F, out);
            break;
        }
        case FT_ALLPASS_1: {
            const float K1 = tanF(kPi * f / fs);
            const float p = (K1 - 1.0f) / (K1 + 1.0f);
            store(out, p, 1.0f, 0.0f, -p, 0.0f);
            break;
        }
        case FT_ALLPASS_2: {
            const float n = 1.0f + alpha;
            // The numerator is the denominator with its coefficients reversed, which keeps the
            // magnitude at 1 while the phase turns around f.
            store(out, (1.0f - alpha) / n, -2.0f * cw / n, n / n, 2.0f * cw / n, -(1.0f - alpha) / n);
            break;
        }
        case FT_PEAKING_ZRN: {
            // Past ±6 dB the width law changes, so the drawn bell narrows in one step there.
            float v = 1.0f;
            if (g >= 6.0f)
                v = sqrtD(static_cast<double>(A * A - 2.0f));
            else if (g <= -6.0f)
                v = sqrtD(static_cast<double>(1.0f / (A * A) - 2.0f));
            // The scaled q makes the bell's gain 3 dB, up or down, at edges f/q apart on the
            // warped axis. At g = 6, A² is 3.981 and v is 1.41, against 1 just below.
            designPeakingZnta(K, A, g, v * q, out);
            break;
        }
        case FT_FLAT:
            store(out, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            break;
        case FT_PEAKING_QLPLUS: {
            float wd = 1.0f;
            float u = 1.0f;
            // A gain so small that A rounds to 1 makes the width quotient 0/0; that band is flat.
            if (A != 1.0f) {
                const float AA = A * A;
                // E is the power gain wanted at the band edges: 3 dB short of the extreme from ±6
                // dB on, half the dB gain between. For 12 dB, A² is 15.85 and E is 7.92, so with q
                // = 1 wd comes to 0.935.
                const float E = g >= 6.0f ? AA / 2.0f : (g <= -6.0f ? 2.0f * AA : A);
                wd = static_cast<float>(
                    std::sqrt(static_cast<double>(std::fabs(E - 1.0f) / std::fabs(AA - E))) /
                    static_cast<double>(q));
                u = A * wd;
            }
            // When u and wd both keep their initial 1, numerator and denominator coincide and the
            // gain is 1 everywhere.
            designPeakingXY(K, u, wd, out);
            break;
        }
        case FT_PEAKING_TAVEL: {
            const double u = 1.0 / static_cast<double>(q);
            const double Ad = A;
            // The root below is the ratio of the lower band edge to f; the upper edge is its
            // inverse, and they lie √A·f/q apart. With A = 1 and q = 1 the ratios are 0.618 and
            // 1.618. For a lift, F makes the gain at the lower edge half the dB.
            const double r = u * std::sqrt(Ad * Ad * u * u / 4.0 + Ad);
            const float K2 = tanF(
                static_cast<float>(static_cast<double>(w / 2.0f) * std::sqrt(1.0 + Ad * u * u / 2.0 - r)));
            const float F = (K * K - K2 * K2) / (std::sqrt(A) * K * K2);
            if (A >= 1.0f)
                designPeakingXY(K, A * F, F, out);
            else
                designPeakingXY(K, F, F / A, out);
            break;
        }
        case FT_LOW_SHELF_QLPLUS:
        case FT_HIGH_SHELF_QLPLUS: {
            // Forms the angle in double, so this tangent can differ from K in its last digits.
            const float Kd = static_cast<float>(
                std::tan(kTwoPiD * static_cast<double>(f) / static_cast<double>(fs) / 2.0));
            const QlShelf s = qlShelf(g, q);
            if (type == FT_LOW_SHELF_QLPLUS) {
                const float J = 1.0f / Kd;
                const float P = J * J * s.e;
                const float D = 1.0f / (P + 2.0f * J * s.W + s.W * s.W);
                store(out, (P + 2.0f * J * s.U + s.U * s.U) * D, -2.0f * (P - s.U * s.U) * D,
                      (P - 2.0f * J * s.U + s.U * s.U) * D, 2.0f * (P - s.W * s.W) * D,
                      -(P - 2.0f * J * s.W + s.W * s.W) * D);
            } else {
                const float P = Kd * Kd * s.e;
                const float D = 1.0f / (P + 2.0f * Kd * s.W + s.W * s.W);
                store(out, (P + 2.0f * Kd * s.U + s.U * s.U) * D, 2.0f * (P - s.U * s.U) * D,
                      (P - 2.0f * Kd * s.U + s.U * s.U) * D, -2.0f * (P - s.W * s.W) * D,
                      -(P - 2.0f * Kd * s.W + s.W * s.W) * D);
            }
            break;
        }
    }
}

void BilinearTx2nd(float u2, float u1, float u0, float d2, float d1, float d0, float fs, sBiquadCoefs* out) {
    const float k = 2.0f * fs;
    const float kk = k * k;
    // Substituting s and multiplying by (1 + z⁻¹)² gives these sums; a zero a0 makes the results
    // non-finite. The gain at 0 Hz is u0 / d0.
    const float a0 = d2 * kk + d1 * k + d0;
    store(out, (u2 * kk + u1 * k + u0) / a0, (2.0f * u0 - 2.0f * u2 * kk) / a0, (u2 * kk - u1 * k + u0) / a0,
          -(2.0f * d0 - 2.0f * d2 * kk) / a0, -(d2 * kk - d1 * k + d0) / a0);
}

// --- Names ---

String GetFilterName(eFilterType type) {
    // Indexed by the enum value, so the order must follow eFilterType exactly; entry 18 is
    // "Peaking ZRN".
    static char const* const kNames[] = {
        "Peaking",         "Peaking ZNTA",     "Bandpass",       "Notch",          "Lowpass 1",
        "Lowpass 2",       "Lowpass Resonant", "Highpass 1",     "Highpass 2",     "Highpass Resonant",
        "Low Shelf 1",     "Low Shelf 2",      "Low Shelf ZNTA", "High Shelf 1",   "High Shelf 2",
        "High Shelf ZNTA", "Allpass 1",        "Allpass 2",      "Peaking ZRN",    "Flat",
        "Peaking QL+",     "Peaking Tavel",    "Low Shelf QL+",  "High Shelf QL+",
    };
    const uint32_t index = static_cast<uint32_t>(type);
    return String(index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "NEEDS NAME");
}

}  // namespace Quillmoor
