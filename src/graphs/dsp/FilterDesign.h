// The filter designer: one equaliser band (frequency, gain, width, sample rate, filter type) turned
// into the five coefficients of a second-order digital section.
//
// Pure functions with no state, called on the GUI thread by the curve calculator. Inputs are not
// validated: outside a type's domain (q = 0 where a type divides by q, a shelf slope beyond the
// steepest one for its gain, QL+ shelf slopes below about 0.5617, ZNTA shelf shapes outside
// 0 < q < 29.6) the coefficients come out non-finite and are passed on as they are.
#pragma once

#include <cstdint>

#include "graphs/dsp/BiquadCoefs.h"
#include "graphs/dsp/QuillmoorString.h"

namespace Quillmoor {

/// The 24 section shapes; the names in comments are those GetFilterName would give.
enum eFilterType : uint32_t {
    FT_PEAKING = 0,             ///< "Peaking": gain, Q
    FT_PEAKING_ZNTA = 1,        ///< "Peaking ZNTA": gain, Q
    FT_BANDPASS = 2,            ///< "Bandpass": gain at the centre, Q
    FT_NOTCH = 3,               ///< "Notch": Q
    FT_LOWPASS_1 = 4,           ///< "Lowpass 1"
    FT_LOWPASS_2 = 5,           ///< "Lowpass 2": Butterworth
    FT_LOWPASS_RESONANT = 6,    ///< "Lowpass Resonant": Q, bilinear without prewarping
    FT_HIGHPASS_1 = 7,          ///< "Highpass 1"
    FT_HIGHPASS_2 = 8,          ///< "Highpass 2": Butterworth
    FT_HIGHPASS_RESONANT = 9,   ///< "Highpass Resonant": Q
    FT_LOW_SHELF_1 = 10,        ///< "Low Shelf 1": gain
    FT_LOW_SHELF_2 = 11,        ///< "Low Shelf 2": gain, shelf slope
    FT_LOW_SHELF_ZNTA = 12,     ///< "Low Shelf ZNTA": gain, shape value
    FT_HIGH_SHELF_1 = 13,       ///< "High Shelf 1": gain
    FT_HIGH_SHELF_2 = 14,       ///< "High Shelf 2": gain, shelf slope
    FT_HIGH_SHELF_ZNTA = 15,    ///< "High Shelf ZNTA": gain, shape value
    FT_ALLPASS_1 = 16,          ///< "Allpass 1"
    FT_ALLPASS_2 = 17,          ///< "Allpass 2": Q
    FT_PEAKING_ZRN = 18,        ///< "Peaking ZRN": gain, Q; the width jumps at ±6 dB
    FT_FLAT = 19,               ///< "Flat": 1, 0, 0, 0, 0
    FT_PEAKING_QLPLUS = 20,     ///< "Peaking QL+": gain, Q
    FT_PEAKING_TAVEL = 21,      ///< "Peaking Tavel": gain, Q
    FT_LOW_SHELF_QLPLUS = 22,   ///< "Low Shelf QL+": gain, slope
    FT_HIGH_SHELF_QLPLUS = 23,  ///< "High Shelf QL+": gain, slope
};

/// Designs a section at sample rate `fs` from the frequency `f` (Hz), gain `g` (dB) and width `q` (a Q,
/// a shelf slope or a shape value, by type) into `out`. Types 0 to 23 write all five coefficients;
/// any other value returns at once and leaves `out` exactly as it was.
void FilterDesign(float f, float g, float q, float fs, eFilterType type, sBiquadCoefs* out);

/// Writes the digital form of H(s) = (u2·s² + u1·s + u0) / (d2·s² + d1·s + d0) by the bilinear
/// transform s = 2·fs·(1 − z⁻¹)/(1 + z⁻¹), without prewarping.
void BilinearTx2nd(float u2, float u1, float u0, float d2, float d1, float d0, float fs, sBiquadCoefs* out);

/// The display name of `type` ("NEEDS NAME" outside 0 to 23). Always throws, through the placeholder
/// text type: OV4::OV4Exception "Dummy Quillmoor code called".
String GetFilterName(eFilterType type);

}  // namespace Quillmoor
