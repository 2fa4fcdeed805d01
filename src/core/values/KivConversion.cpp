/*
 * Converts the held types to and from double and text, one overload per type. A double bound for
 * an integer is rounded, cast to a wide integer with saturation and then narrowed, so both the
 * wide limit and the low bits shape the result. Floating-point text comes from the appending
 * toString for double, which the float, Units and Percent overloads reach. Numbers are parsed by
 * leadingNumber or extract. The block parser encodes each item into a scratch stream and repeats
 * it into an output stream that is copied to the block at the end; the big-block parser appends
 * straight to its target.
 */
#include "core/values/KivConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/streams/KivMemoryStream.h"

namespace OV4 {

namespace {

// Saturating conversions of an already rounded (or truncated) number; a plain cast of NaN or of a
// number beyond the target range is undefined behaviour.
int toInt32(double r) {
    if (std::isnan(r)) return 0;
    // 2^31 is exact as a double, so this catches each value too large for the cast; -2147483648.0
    // still fits and passes both tests.
    if (r >= 2147483648.0) return std::numeric_limits<int>::max();
    if (r < -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

long long toInt64(double r) {
    if (std::isnan(r)) return 0;
    // The largest long long, 2^63 - 1, has no exact double, so the limit is 2^63 itself, tested
    // with >=.
    if (r >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

unsigned long long toUInt64(double r) {
    // Negative numbers stop at 0 here and do not wrap. The -0.0 that round gives for -0.4 is not
    // below 0.0, so it reaches the cast and also gives 0.
    if (std::isnan(r) || r < 0.0) return 0;
    if (r >= 18446744073709551616.0) return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(r);
}

// Keeping the low bits is the documented narrowing; the casts below are modulo 2^n.
unsigned int low32(long long i) {
    // Going through the unsigned 64-bit type makes a negative number wrap: -1 gives 4294967295.
    return static_cast<unsigned int>(static_cast<unsigned long long>(i));
}

// The leading decimal integer as atol reads it (0 when there is none), within 32 bits.
int leadingNumber(KivString const& text) {
    // strtoll saturates at the 64-bit limits, and the two tests below then clamp to int, so a long
    // row of digits ends at an int limit. "12abc" gives 12.
    long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

// Formatted extraction of the number at the start of the text; 0 when there is none.
template <class T>
T extract(KivString const& text) {
    KivStringIStream in(text);
    // The stream is local, so its failure state is lost: callers see only the value. An integer
    // too large for T comes back as T's maximum.
    T v{};
    in >> v;
    return v;
}

std::string printNumber(char const* pattern, int precision, double v) {
    char small[64];
    // The pattern must take an int precision and then a double. snprintf returns the length
    // without the terminating zero, so 63 characters still fit and 64 do not; a longer text is
    // printed again into a buffer of n + 1, whose last character is then dropped.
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
        // For 2.5, f is 2 and the fraction 0.5, which gives 3; for 2.4 the fraction is too small
        // and 2 stays.
        double f = std::floor(x);
        return (x - f >= 0.5) ? f + 1.0 : f;
    }
    // Zero, negative numbers and NaN come here. -2.5 has c = -2 and a distance of 0.5, which gives
    // -3. NaN fails the comparison and is returned as NaN, which the saturating casts turn into 0.
    double c = std::ceil(x);
    double r = (c - x >= 0.5) ? c - 1.0 : c;
    return r == 0.0 ? -0.0 : r;  // ceil(x - 0.5) is -0 for every x in (-0.5, 0]
}

double fromDbs(double x) {
    return std::pow(10.0, x / 20.0);
}

double toDbs(double x) {
    return 20.0 * std::log10(x);
}

// --- toDouble ---

double toDouble(signed char const& v) {
    return v;
}
double toDouble(unsigned char const& v) {
    return v;
}
double toDouble(short const& v) {
    return v;
}
double toDouble(unsigned short const& v) {
    return v;
}
double toDouble(int const& v) {
    return v;
}
double toDouble(unsigned int const& v) {
    return v;
}
double toDouble(float const& v) {
    return v;
}
double toDouble(double const& v) {
    return v;
}
double toDouble(long long const& v) {
    // Above 2^53 a double cannot hold each integer: 9007199254740993 becomes 9007199254740992.
    return static_cast<double>(v);
}
double toDouble(unsigned long long const& v) {
    return static_cast<double>(v);
}
double toDouble(KivString const&) {
    return 0.0;
}
double toDouble(KivBlock const&) {
    return 0.0;
}
double toDouble(KivBigBlock const&) {
    return 0.0;
}
double toDouble(KivUnits const& v) {
    return v.value;
}
double toDouble(KivPercent const& v) {
    return v.value;
}
double toDouble(KivError const& v) {
    return v.value;
}
double toDouble(char const* const&) {
    return 0.0;
}

// --- fromDouble ---

void fromDouble(double x, signed char& v) {
    // Saturation happens at 32 bits, not at 8, so 200.0 gives -56.
    v = static_cast<signed char>(toInt32(round(x)));
}
void fromDouble(double x, unsigned char& v) {
    v = static_cast<unsigned char>(toInt32(round(x)));
}
void fromDouble(double x, short& v) {
    v = static_cast<short>(toInt32(round(x)));
}
void fromDouble(double x, unsigned short& v) {
    // 70000.0 gives 4464 (70000 - 65536), while 3e9 first saturates to 2147483647, whose low 16
    // bits are 65535.
    v = static_cast<unsigned short>(toInt32(round(x)));
}
void fromDouble(double x, int& v) {
    v = toInt32(round(x));
}
void fromDouble(double x, unsigned int& v) {
    // The 64-bit step keeps values from 2^31 up: 3e9 stays 3000000000, where toInt32 would stop at
    // 2147483647. -1.0 wraps to 4294967295.
    v = low32(toInt64(round(x)));
}
void fromDouble(double x, float& v) {
    v = static_cast<float>(x);
}
void fromDouble(double x, double& v) {
    v = x;
}
void fromDouble(double x, long long& v) {
    v = toInt64(round(x));
}
void fromDouble(double x, unsigned long long& v) {
    v = toUInt64(round(x));
}
void fromDouble(double, KivString&) {}
void fromDouble(double, KivBlock&) {}
void fromDouble(double, KivBigBlock&) {}
void fromDouble(double x, KivUnits& v) {
    v.value = x;
}
void fromDouble(double x, KivPercent& v) {
    v.value = x;
}
void fromDouble(double x, KivError& v) {
    // 2.9 gives 2 here, where the unsigned int overload gives 3.
    v.value = low32(toInt64(std::trunc(x)));
}
void fromDouble(double, char*&) {}

// --- toString ---

KivString toString(signed char const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(unsigned char const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(short const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(unsigned short const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(int const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(unsigned int const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(long long const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(unsigned long long const& v, StringFormat const&) {
    return std::to_string(v);
}
KivString toString(KivString const& v, StringFormat const&) {
    return v;
}

KivString toString(KivBlock const& v, StringFormat const&) {
    KivString text;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0) text += ' ';
        // The byte is promoted to int, so it prints as a number and not as a character.
        text += std::to_string(v[i]);
    }
    return text;
}

KivString toString(KivBigBlock const& v, StringFormat const& format) {
    // The cast selects the KivBlock overload; without it this function would call itself without
    // end.
    return toString(static_cast<KivBlock const&>(v), format);
}
KivString toString(KivError const& v, StringFormat const&) {
    return std::to_string(v.value);
}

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

KivString toString(KivUnits const& v, StringFormat const&) {
    // The caller's format is dropped on purpose of the rule that Units and Percent print in the
    // default format.
    return toString(v.value, StringFormat());
}
KivString toString(KivPercent const& v, StringFormat const&) {
    return toString(v.value, StringFormat());
}

void toString(float const& v, KivString& out, StringFormat const& format) {
    toString(static_cast<double>(v), out, format);
}

void toString(double const& v, KivString& out, StringFormat const& format) {
    if (format.getFlags() & StringFormat::FLAG_EXPONENT) {
        // The exponent form returns here, so neither the length limit nor the stripping of zeros
        // applies to it.
        out += printNumber("%.*e", format.getPrecision(), v);
        return;
    }
    std::string text = printNumber("%.*f", format.getPrecision(), v);
    // There is no point at precision 0 or for infinities and NaN; such texts are neither cut nor
    // stripped, otherwise "100" would shrink to "1". The cut below keeps the point in place, so
    // this index stays valid after it. With precision 6, 123456789012345.125 prints 22 characters
    // and is cut to "123456789012345.125".
    size_t point = text.find('.');
    // Texts are held to 19 characters, but only fraction digits may go: cutting integer digits
    // would print a number many times too small.
    if (text.size() > kMaxNumberText && point != std::string::npos && point < kMaxNumberText)
        text.resize(kMaxNumberText);
    if ((format.getFlags() & StringFormat::FLAG_STRIP_ZEROS) && point != std::string::npos) {
        // The point itself is not a zero, so the search always finds something: "2.500" becomes
        // "2.5", and "3.000" stops at the point, which goes too, leaving "3".
        size_t last = text.find_last_not_of('0');
        text.resize(text[last] == '.' ? last : last + 1);
    }
    out += text;
}

// --- fromString ---

void fromString(signed char& v, KivString const& text) {
    // "200" gives -56, as only the low 8 bits stay.
    v = static_cast<signed char>(leadingNumber(text));
}
void fromString(unsigned char& v, KivString const& text) {
    v = static_cast<unsigned char>(leadingNumber(text));
}
void fromString(short& v, KivString const& text) {
    v = static_cast<short>(leadingNumber(text));
}
void fromString(unsigned short& v, KivString const& text) {
    v = static_cast<unsigned short>(leadingNumber(text));
}
void fromString(int& v, KivString const& text) {
    v = leadingNumber(text);
}
void fromString(unsigned int& v, KivString const& text) {
    // leadingNumber would clamp at 2147483647; extraction keeps "3000000000" whole.
    v = extract<unsigned int>(text);
}
void fromString(float& v, KivString const& text) {
    v = extract<float>(text);
}
void fromString(double& v, KivString const& text) {
    v = extract<double>(text);
}
void fromString(long long& v, KivString const& text) {
    v = extract<long long>(text);
}
void fromString(unsigned long long& v, KivString const& text) {
    v = extract<unsigned long long>(text);
}
void fromString(KivString& v, KivString const& text) {
    v = text;
}
void fromString(KivUnits& v, KivString const& text) {
    v.value = extract<double>(text);
}
void fromString(KivPercent& v, KivString const& text) {
    v.value = extract<double>(text);
}
void fromString(KivError& v, KivString const& text) {
    v.value = extract<unsigned int>(text);
}

// --- Block text parsers ---

namespace {

enum class ItemType { Byte, UByte, Word, UWord, Long64, ULong64, Long, ULong, Float32, Float64 };

// The first name that the prefix begins with wins, so "Long64" must come before "Long".
ItemType itemTypeOf(std::string const& name) {
    static const std::pair<const char*, ItemType> names[] = {
        {"Byte", ItemType::Byte},       {"UByte", ItemType::UByte},   {"Word", ItemType::Word},
        {"UWord", ItemType::UWord},     {"Long64", ItemType::Long64}, {"ULong64", ItemType::ULong64},
        {"Long", ItemType::Long},       {"ULong", ItemType::ULong},   {"Float32", ItemType::Float32},
        {"Float64", ItemType::Float64},
    };
    // The match is case-sensitive and ignores what follows the prefix: "LongX" is Long, while
    // "word" matches nothing and falls back to UByte.
    for (auto const& entry : names)
        if (name.compare(0, std::strlen(entry.first), entry.first) == 0) return entry.second;
    return ItemType::UByte;
}

// Reads one number of the item's type and writes its stream encoding to `out`; false when the
// number does not read.
bool readItem(KivStringIStream& in, ItemType type, KivMemoryStream& out) {
    switch (type) {
        case ItemType::Byte:
        case ItemType::UByte:
        case ItemType::Word:
        case ItemType::UWord:
        case ItemType::Long: {
            // Small types are read through an int because extraction into a char type would take
            // one character, not a number. "300" as a byte then keeps its low 8 bits, 44; a number
            // beyond int fails and ends the parse.
            int v = 0;
            if (!(in >> v)) return false;
            if (type == ItemType::Byte || type == ItemType::UByte)
                out.writeKivUByte(static_cast<unsigned char>(v));
            else if (type == ItemType::Long)
                out.writeKivLong(v);
            else
                out.writeKivUWord(static_cast<unsigned short>(v));
            return true;
        }
        case ItemType::ULong: {
            unsigned int v = 0;
            if (!(in >> v)) return false;
            out.writeKivULong(v);
            return true;
        }
        case ItemType::Long64: {
            long long v = 0;
            if (!(in >> v)) return false;
            out.writeKivLong64(v);
            return true;
        }
        case ItemType::ULong64: {
            unsigned long long v = 0;
            if (!(in >> v)) return false;
            out.writeKivULong64(v);
            return true;
        }
        case ItemType::Float32: {
            float v = 0;
            if (!(in >> v)) return false;
            out.writeKivFloat32(v);
            return true;
        }
        case ItemType::Float64: {
            double v = 0;
            if (!(in >> v)) return false;
            out.writeKivFloat64(v);
            return true;
        }
    }
    return false;
}

// Appends `count` copies of `item`, in writes of a few KiB rather than one per copy.
void writeRepeated(KivMemoryStream& out, std::vector<unsigned char> const& item, unsigned long long count) {
    // An empty item would make the division below divide by zero; a count of 0, as in "7[0]", adds
    // nothing.
    if (item.empty() || count == 0) return;
    std::vector<unsigned char> run;
    // An 8-byte item gives at most 512 copies per run; the outer max keeps one copy for an item
    // above 4096 bytes.
    unsigned long long perRun =
        std::max<unsigned long long>(1, std::min<unsigned long long>(count, 4096 / item.size()));
    for (unsigned long long i = 0; i < perRun; ++i) run.insert(run.end(), item.begin(), item.end());
    // 10000 copies of one byte go out as 4096, 4096 and 1808.
    while (count > 0) {
        unsigned long long n = std::min(count, perRun);
        out.write(run.data(), static_cast<unsigned int>(n * item.size()));
        count -= n;
    }
}

}  // namespace

void fromString(KivBlock& v, KivString const& text) {
    v.clear();
    KivStringIStream in(text);
    KivMemoryStream out(100);
    KivMemoryStream item(8);
    for (;;) {
        in >> std::ws;
        if (!in || in.peek() == std::char_traits<char>::eof()) break;
        ItemType type = ItemType::UByte;
        if (in.peek() == '(') {
            in.get();
            std::string name;
            // An int keeps the end-of-text value distinct from each byte.
            int c;
            while ((c = in.get()) != std::char_traits<char>::eof() && c != ')') name += static_cast<char>(c);
            if (c != ')') break;
            type = itemTypeOf(name);
        }
        // The scratch stream is reused, so the previous item's bytes must go first.
        item.clear();
        if (!readItem(in, type, item)) break;
        unsigned long long count = 1;
        in >> std::ws;
        // After the last number the stream may already be at its end; peek then gives end-of-text,
        // the count stays 1 and the item is still written.
        if (in.peek() == '[') {
            in.get();
            unsigned int n = 0;
            if (!(in >> n)) break;
            in >> std::ws;
            // Leaving here drops the item as well, since nothing of it has been written: "7 8[2"
            // gives only 07.
            if (in.get() != ']') break;
            count = n;
        }
        // The count is 64 bits wide, so the product cannot wrap. An item that would pass the limit
        // is left out whole, before memory is spent on it: "7[16777217]" gives an empty block.
        if (out.getSize() + count * item.getSize() > MAX_PARSED_BLOCK) break;
        writeRepeated(out, item.getBytes(), count);
    }
    // Each break leads here, which is how the items before a bad one are kept.
    v.assign(out.getBytes().begin(), out.getBytes().end());
}

void fromString(KivBigBlock& v, KivString const& text) {
    v.clear();
    KivStringIStream in(text);
    int n = 0;
    while (in >> n) {
        unsigned long long count = 1;
        if (in.peek() == '[') {
            in.get();
            unsigned int repeat = 0;
            // White space may stand before the count but not after it: "7[ 3]" reads, "7[3 ]"
            // stops. The number is not yet appended, so it is lost too: "1 7[x]" gives 01.
            if (!(in >> repeat) || in.peek() != ']') break;
            in.get();
            count = repeat;
        }
        if (v.size() + count > MAX_PARSED_BLOCK) break;
        // Only the low 8 bits stay, so 300 gives 44 and -1 gives 255.
        v.append(static_cast<size_t>(count), static_cast<unsigned char>(n));
    }
}

}  // namespace OV4
