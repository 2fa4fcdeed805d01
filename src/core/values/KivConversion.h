// The conversions of every held type of the data model to and from double and text.
//
// One overloaded family in namespace OV4 (toDouble, fromDouble, toString, fromString) so that a
// value's number and text forms are the same wherever it is shown or parsed; plus the decibel and
// rounding helpers. No function here throws for a malformed text or an out-of-range number:
//   - integers from double are rounded half away from zero (see round) and then narrowed to their
//     width by keeping the low bits (300 into an unsigned char gives 44); NaN gives 0, and numbers
//     beyond the intermediate integer (32-bit signed for 8- to 32-bit signed types and unsigned
//     short/char, 64-bit signed for unsigned int, long long and KivError, unsigned 64-bit for
//     unsigned long long) saturate to its range before the narrowing;
//   - KivError from double truncates toward zero instead of rounding;
//   - 8-, 16- and signed 32-bit integers parse text like atol (leading number, else 0); the other
//     numbers by stream extraction (leading number, else 0);
//   - floating-point text follows a StringFormat (see toString(double const&, KivString&, ...));
//   - blocks are text as their bytes in decimal separated by single spaces ("0 255 16"); they read
//     back through the block or big-block text parser, which keep the bytes parsed before the first
//     bad item.
// Pure functions; any thread.
#pragma once

#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "core/values/StringFormat.h"

namespace OV4 {

// --- Helpers ---
/// Half away from zero: floor(x + 0.5) for x > 0, else ceil(x - 0.5); exact for every double.
/// round(0.0) is -0.0.
double round(double x);
/// Decibels to an amplitude ratio: 10^(x/20).
double fromDbs(double x);
/// An amplitude ratio to decibels: 20·log10(x); -inf for 0, NaN below.
double toDbs(double x);

// --- toDouble ---
double toDouble(signed char const& v);
double toDouble(unsigned char const& v);
double toDouble(short const& v);
double toDouble(unsigned short const& v);
double toDouble(int const& v);
double toDouble(unsigned int const& v);
double toDouble(float const& v);
double toDouble(double const& v);
double toDouble(long long const& v);
double toDouble(unsigned long long const& v);
double toDouble(KivString const& v);    ///< 0
double toDouble(KivBlock const& v);     ///< 0
double toDouble(KivBigBlock const& v);  ///< 0
double toDouble(KivUnits const& v);
double toDouble(KivPercent const& v);
double toDouble(KivError const& v);
double toDouble(char const* const& v);  ///< 0

// --- fromDouble ---
void fromDouble(double x, signed char& v);
void fromDouble(double x, unsigned char& v);
void fromDouble(double x, short& v);
void fromDouble(double x, unsigned short& v);
void fromDouble(double x, int& v);
void fromDouble(double x, unsigned int& v);
void fromDouble(double x, float& v);
void fromDouble(double x, double& v);
void fromDouble(double x, long long& v);
void fromDouble(double x, unsigned long long& v);
void fromDouble(double x, KivString& v);    ///< changes nothing
void fromDouble(double x, KivBlock& v);     ///< changes nothing
void fromDouble(double x, KivBigBlock& v);  ///< changes nothing
void fromDouble(double x, KivUnits& v);
void fromDouble(double x, KivPercent& v);
void fromDouble(double x, KivError& v);  ///< truncated toward zero, low 32 bits
void fromDouble(double x, char*& v);     ///< changes nothing

// --- toString ---
// Integers as plain decimal digits ("-" only for negative values). The format matters only for
// float and double; Units and Percent always use the default format.
KivString toString(signed char const& v, StringFormat const& format = StringFormat());
KivString toString(unsigned char const& v, StringFormat const& format = StringFormat());
KivString toString(short const& v, StringFormat const& format = StringFormat());
KivString toString(unsigned short const& v, StringFormat const& format = StringFormat());
KivString toString(int const& v, StringFormat const& format = StringFormat());
KivString toString(unsigned int const& v, StringFormat const& format = StringFormat());
KivString toString(float const& v, StringFormat const& format = StringFormat());
KivString toString(double const& v, StringFormat const& format = StringFormat());
KivString toString(long long const& v, StringFormat const& format = StringFormat());
KivString toString(unsigned long long const& v, StringFormat const& format = StringFormat());
KivString toString(KivString const& v, StringFormat const& format = StringFormat());  ///< the text
KivString toString(KivBlock const& v, StringFormat const& format = StringFormat());
KivString toString(KivBigBlock const& v, StringFormat const& format = StringFormat());
KivString toString(KivUnits const& v, StringFormat const& format = StringFormat());
KivString toString(KivPercent const& v, StringFormat const& format = StringFormat());
KivString toString(KivError const& v, StringFormat const& format = StringFormat());
/// Appends the text of `v`: printf "%.*e" (exponent flag) or "%.*f" with the format's precision.
/// A fixed-form text longer than 19 characters is cut to 19 when the cut falls after its decimal
/// point (never into integer digits); then "Z" strips trailing zeros and a bare point.
void toString(float const& v, KivString& out, StringFormat const& format);
void toString(double const& v, KivString& out, StringFormat const& format);

// --- fromString ---
void fromString(signed char& v, KivString const& text);     ///< atol, low 8 bits
void fromString(unsigned char& v, KivString const& text);   ///< atol, low 8 bits
void fromString(short& v, KivString const& text);           ///< atol, low 16 bits
void fromString(unsigned short& v, KivString const& text);  ///< atol, low 16 bits
void fromString(int& v, KivString const& text);             ///< atol
void fromString(unsigned int& v, KivString const& text);
void fromString(float& v, KivString const& text);
void fromString(double& v, KivString const& text);
void fromString(long long& v, KivString const& text);
void fromString(unsigned long long& v, KivString const& text);
void fromString(KivString& v, KivString const& text);  ///< assignment
/// Block text parser: white-space separated items "[(Type)]number[ [count] ]". The type prefix is
/// the first of Byte, UByte, Word, UWord, Long64, ULong64, Long, ULong, Float32, Float64 that the
/// name begins with (UByte when none, or without a prefix); the number is written in that type's
/// stream encoding, count times with "[count]". Parsing ends at the first item that does not read
/// (bad number, "(" without ")", "[" without "]") or that would take the block past
/// MAX_PARSED_BLOCK bytes. "(Word)1000" gives 03 E8; "7 [3]" gives 07 07 07.
void fromString(KivBlock& v, KivString const& text);
/// Big-block text parser: numbers whose low 8 bits become bytes, each optionally followed, with no
/// space between, by "[count]": "7[3]" gives 07 07 07, "7 [3]" gives 07 and stops. No type prefix.
/// Stops at the first number that does not read or that would pass MAX_PARSED_BLOCK bytes.
void fromString(KivBigBlock& v, KivString const& text);

/// The most bytes a block text parser produces; repeat counts cannot make more.
constexpr unsigned int MAX_PARSED_BLOCK = 16u * 1024 * 1024;
void fromString(KivUnits& v, KivString const& text);
void fromString(KivPercent& v, KivString const& text);
void fromString(KivError& v, KivString const& text);

}  // namespace OV4
