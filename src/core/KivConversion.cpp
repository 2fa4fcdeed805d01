/*
 * Converts numbers, texts and the small Kiv value types into one another, with double and
 * KivString as the common forms. From double, the built-in integers are rounded, limited to a
 * 32-bit or 64-bit range and then narrowed to their low bits. To text, floating-point values meet
 * in the toString that appends to its output. From text, the number at the start is read and the
 * rest ignored. Bad input is not reported: it ends as 0, a limit or a wrapped value.
 */
#include "KivConversion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace OV4 {

namespace {

// Saturating conversions of an already rounded (or truncated) number; a plain cast of NaN or of a
// number beyond the target range is undefined behaviour.
int toInt32(double r) {
    // NaN is caught first because it fails both comparisons below and would reach the cast.
    if (std::isnan(r)) return 0;
    if (r >= 2147483648.0) return std::numeric_limits<int>::max();
    if (r < -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

long long toInt64(double r) {
    if (std::isnan(r)) return 0;
    // The largest long long has no exact double, so the test is >= against 2^63, the first value
    // out of range. -2^63 is exact and valid, hence the plain < below.
    if (r >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

unsigned long long toUInt64(double r) {
    // Negatives become 0 rather than wrapping; the unsigned int conversion, by way of toInt64 and
    // low32, turns -1 into 4294967295.
    if (std::isnan(r) || r < 0.0) return 0;
    if (r >= 18446744073709551616.0) return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(r);
}

// Keeping the low bits is the documented narrowing; the casts below are modulo 2^n.
unsigned int low32(long long i) { return static_cast<unsigned int>(static_cast<unsigned long long>(i)); }

// The leading decimal integer as atol reads it (0 when there is none), within 32 bits.
int leadingNumber(KivString const& text) {
    // strtoll stops at its own 64-bit limits, so even a longer digit string reaches the tests
    // below with the right sign.
    long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

// Formatted extraction of the number at the start of the text; 0 when there is none.
template <class T>
T extract(KivString const& text) {
    KivStringIStream in(text);
    // Starting from zero covers an empty text, where extraction fails before it stores anything.
    T v{};
    in >> v;
    return v;
}

std::string printNumber(char const* pattern, int precision, double v) {
    char small[64];
    // snprintf returns the full length without the terminator, even when the buffer is too small.
    // Up to 63 characters fit; a longer text, such as 1e300 in fixed notation with its 301 digits,
    // is printed again into a string of the right size.
    int n = std::snprintf(small, sizeof small, pattern, precision, v);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), pattern, precision, v);
    text.resize(static_cast<size_t>(n));
    return text;
}

const size_t kMaxNumberText = 19;

}  // namespace

// --- Helpers ---

double round(double x) {
    // floor(x + 0.5) itself misrounds 0.49999999999999994 and odd integers above 2^52, where the
    // addition rounds; comparing the fraction gives the same rule exactly.
    if (x > 0) {
        // Halves go away from zero in both branches: 2.5 gives 3, and -2.5, at 0.5 from its
        // ceiling -2, gives -3. NaN fails the test above and leaves the lower branch still NaN.
        double f = std::floor(x);
        return (x - f >= 0.5) ? f + 1.0 : f;
    }
    double c = std::ceil(x);
    double r = (c - x >= 0.5) ? c - 1.0 : c;
    return r == 0.0 ? -0.0 : r;  // ceil(x - 0.5) is -0 for every x in (-0.5, 0]
}

double fromDbs(double x) { return std::pow(10.0, x / 20.0); }

// Inverse of fromDbs for positive x; 0 gives minus infinity and a negative x gives NaN.
double toDbs(double x) { return 20.0 * std::log10(x); }

// --- toDouble ---

double toDouble(signed char const& v) { return v; }
double toDouble(unsigned char const& v) { return v; }
double toDouble(short const& v) { return v; }
double toDouble(unsigned short const& v) { return v; }
double toDouble(int const& v) { return v; }
double toDouble(unsigned int const& v) { return v; }
double toDouble(float const& v) { return v; }
double toDouble(double const& v) { return v; }
double toDouble(long long const& v) { return static_cast<double>(v); }
double toDouble(unsigned long long const& v) { return static_cast<double>(v); }
// Text is not parsed here: "12" gives 0, and fromString is what reads it.
double toDouble(KivString const&) { return 0.0; }
double toDouble(KivUnits const& v) { return v.value; }
double toDouble(KivPercent const& v) { return v.value; }
double toDouble(KivError const& v) { return v.value; }
double toDouble(char const* const&) { return 0.0; }

// --- fromDouble ---

void fromDouble(double x, signed char& v) { v = static_cast<signed char>(toInt32(round(x))); }
// The limit applies at 32 bits, not at the target's width: 300 becomes 44 and -1 becomes 255.
void fromDouble(double x, unsigned char& v) { v = static_cast<unsigned char>(toInt32(round(x))); }
void fromDouble(double x, short& v) { v = static_cast<short>(toInt32(round(x))); }
void fromDouble(double x, unsigned short& v) { v = static_cast<unsigned short>(toInt32(round(x))); }
void fromDouble(double x, int& v) { v = toInt32(round(x)); }
// Going through 64 bits lets values above 2147483647 arrive intact; 4294967296 keeps only its low
// bits and gives 0.
void fromDouble(double x, unsigned int& v) { v = low32(toInt64(round(x))); }
void fromDouble(double x, float& v) { v = static_cast<float>(x); }
void fromDouble(double x, double& v) { v = x; }
void fromDouble(double x, long long& v) { v = toInt64(round(x)); }
void fromDouble(double x, unsigned long long& v) { v = toUInt64(round(x)); }
void fromDouble(double, KivString&) {}
void fromDouble(double x, KivUnits& v) { v.value = x; }
void fromDouble(double x, KivPercent& v) { v.value = x; }
// The fraction is cut off here, not rounded: 2.9 gives 2.
void fromDouble(double x, KivError& v) { v.value = low32(toInt64(std::trunc(x))); }
void fromDouble(double, char*&) {}

// --- toString ---

KivString toString(signed char const& v, StringFormat const&) { return std::to_string(v); }
// to_string takes the char types as int, so 65 prints as "65" and not as a letter.
KivString toString(unsigned char const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(short const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(unsigned short const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(int const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(unsigned int const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(long long const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(unsigned long long const& v, StringFormat const&) { return std::to_string(v); }
KivString toString(KivString const& v, StringFormat const&) { return v; }
KivString toString(KivError const& v, StringFormat const&) { return std::to_string(v.value); }

KivString toString(float const& v, StringFormat const& format) {
    KivString out;
    toString(v, out, format);
    return out;
}

KivString toString(double const& v, StringFormat const& format) {
    KivString out;
    toString(v, out, format);
    return out;
}

// The caller's format is ignored for units and percentages; the default one applies.
KivString toString(KivUnits const& v, StringFormat const&) { return toString(v.value, StringFormat()); }
KivString toString(KivPercent const& v, StringFormat const&) { return toString(v.value, StringFormat()); }

void toString(float const& v, KivString& out, StringFormat const& format) {
    toString(static_cast<double>(v), out, format);
}

void toString(double const& v, KivString& out, StringFormat const& format) {
    // Exponent notation returns before the length limit and the zero stripping, so neither could
    // damage the exponent.
    if (format.getFlags() & StringFormat::FLAG_EXPONENT) {
        out += printNumber("%.*e", format.getPrecision(), v);
        return;
    }
    std::string text = printNumber("%.*f", format.getPrecision(), v);
    // Precision 0, infinity and NaN give a text without a point, which skips both steps below.
    // 1234567890.5 at precision 10 has 21 characters and loses its last two zeros to the limit.
    size_t point = text.find('.');
    // Texts are held to 19 characters, but only fraction digits may go: cutting integer digits
    // would print a number many times too small.
    if (text.size() > kMaxNumberText && point != std::string::npos && point < kMaxNumberText)
        text.resize(kMaxNumberText);
    // Without a point, stripping would turn "100" into "1". With one, the search stops there at
    // the latest, so last is valid: "2.500" gives "2.5", and "3.000" drops the point too and gives
    // "3".
    if ((format.getFlags() & StringFormat::FLAG_STRIP_ZEROS) && point != std::string::npos) {
        size_t last = text.find_last_not_of('0');
        text.resize(text[last] == '.' ? last : last + 1);
    }
    out += text;
}

// --- fromString ---

void fromString(signed char& v, KivString const& text) { v = static_cast<signed char>(leadingNumber(text)); }
// A stream would read a char type as one character, '6' from "65", so the narrow types go through
// an int. Its low bits are kept: "300" gives 44.
void fromString(unsigned char& v, KivString const& text) { v = static_cast<unsigned char>(leadingNumber(text)); }
void fromString(short& v, KivString const& text) { v = static_cast<short>(leadingNumber(text)); }
void fromString(unsigned short& v, KivString const& text) {
    v = static_cast<unsigned short>(leadingNumber(text));
}
void fromString(int& v, KivString const& text) { v = leadingNumber(text); }
// leadingNumber would hold "3000000000" down to 2147483647, so the unsigned type is extracted
// directly.
void fromString(unsigned int& v, KivString const& text) { v = extract<unsigned int>(text); }
void fromString(float& v, KivString const& text) { v = extract<float>(text); }
void fromString(double& v, KivString const& text) { v = extract<double>(text); }
void fromString(long long& v, KivString const& text) { v = extract<long long>(text); }
void fromString(unsigned long long& v, KivString const& text) { v = extract<unsigned long long>(text); }
void fromString(KivString& v, KivString const& text) { v = text; }
void fromString(KivUnits& v, KivString const& text) { v.value = extract<double>(text); }
void fromString(KivPercent& v, KivString const& text) { v.value = extract<double>(text); }
void fromString(KivError& v, KivString const& text) { v.value = extract<unsigned int>(text); }

}  // namespace OV4
