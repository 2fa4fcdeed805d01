// The data type codes of the Kivnet data model and the per-type questions asked of held types.
//
// A value's stream form starts with its code, and the type registry is indexed by it. Templates over
// a held type ask getKivDataType / isNumericalType through overloading.
#pragma once

namespace OV4 {

class KivString;   // UTF-8 text, code 9
class KivBlock;    // byte string with a 16-bit stream length, code 8
class KivBigBlock; // byte string with a 32-bit stream length, code 12

enum KivDataType : unsigned char {
    KIV_BYTE = 0,
    KIV_UBYTE = 1,
    KIV_WORD = 2,
    KIV_UWORD = 3,
    KIV_LONG = 4,
    KIV_ULONG = 5,
    KIV_FLOAT32 = 6,
    KIV_FLOAT64 = 7,
    KIV_BLOCK = 8,
    KIV_STRING = 9,
    KIV_LONG64 = 10,
    KIV_ULONG64 = 11,
    KIV_BIGBLOCK = 12,
    KIV_UNITS = 125,
    KIV_PERCENT = 126,
    KIV_ERROR = 127,
};

/// True for the sixteen assigned codes.
bool isAssignedDataType(unsigned code);

/// A value in the units of its state variable; a distinct type so overloads can tell it apart.
struct KivUnits {
    double value = 0.0;
};

/// A value in percent.
struct KivPercent {
    double value = 0.0;
};

/// An error code.
struct KivError {
    unsigned int value = 0;
};

// --- Type codes of held types ---
inline KivDataType getKivDataType(signed char const&) { return KIV_BYTE; }
inline KivDataType getKivDataType(unsigned char const&) { return KIV_UBYTE; }
inline KivDataType getKivDataType(short const&) { return KIV_WORD; }
inline KivDataType getKivDataType(unsigned short const&) { return KIV_UWORD; }
inline KivDataType getKivDataType(int const&) { return KIV_LONG; }
inline KivDataType getKivDataType(unsigned int const&) { return KIV_ULONG; }
inline KivDataType getKivDataType(float const&) { return KIV_FLOAT32; }
inline KivDataType getKivDataType(double const&) { return KIV_FLOAT64; }
inline KivDataType getKivDataType(KivBlock const&) { return KIV_BLOCK; }
inline KivDataType getKivDataType(KivString const&) { return KIV_STRING; }
inline KivDataType getKivDataType(char const* const&) { return KIV_STRING; }
inline KivDataType getKivDataType(long long const&) { return KIV_LONG64; }
inline KivDataType getKivDataType(unsigned long long const&) { return KIV_ULONG64; }
inline KivDataType getKivDataType(KivBigBlock const&) { return KIV_BIGBLOCK; }
inline KivDataType getKivDataType(KivUnits const&) { return KIV_UNITS; }
inline KivDataType getKivDataType(KivPercent const&) { return KIV_PERCENT; }
inline KivDataType getKivDataType(KivError const&) { return KIV_ERROR; }

// --- Numerical types: the control laws range-check and normalise only these ---
inline bool isNumericalType(signed char const&) { return true; }
inline bool isNumericalType(unsigned char const&) { return true; }
inline bool isNumericalType(short const&) { return true; }
inline bool isNumericalType(unsigned short const&) { return true; }
inline bool isNumericalType(int const&) { return true; }
inline bool isNumericalType(unsigned int const&) { return true; }
inline bool isNumericalType(float const&) { return true; }
inline bool isNumericalType(double const&) { return true; }
inline bool isNumericalType(KivUnits const&) { return true; }
inline bool isNumericalType(KivPercent const&) { return true; }
inline bool isNumericalType(KivError const&) { return true; }
inline bool isNumericalType(long long const&) { return false; }
inline bool isNumericalType(unsigned long long const&) { return false; }
inline bool isNumericalType(KivString const&) { return false; }
inline bool isNumericalType(KivBlock const&) { return false; }
inline bool isNumericalType(KivBigBlock const&) { return false; }

/// The code's name ("Byte" ... "Error"); "UNKNOWN" for an unassigned code. Never throws.
const char* getDataTypeName(KivDataType code);

}  // namespace OV4
