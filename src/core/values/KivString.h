// KivString: the text type of the whole system, a byte string that holds UTF-8 by convention, and
// the conversions between UTF-8 and wide text (one code point per element).
//
// Nothing checks or repairs the UTF-8; constructors from narrow text copy bytes unchanged.
#pragma once

#include <sstream>
#include <string>

namespace OV4 {

class KivString : public std::string {
public:
    KivString() = default;
    KivString(char const* text) : std::string(text) {}
    KivString(std::string const& text) : std::string(text) {}
    KivString(std::string&& text) : std::string(std::move(text)) {}
    KivString(char const* bytes, size_t count) : std::string(bytes, count) {}
    KivString(wchar_t const* text);
    KivString(std::wstring const& text);

    /// ASCII-only lower-casing, in place; bytes of multi-byte sequences stay as they are.
    void toLower();
    /// ASCII-only upper-casing, in place.
    void toUpper();
};

/// Orders names by length first, then byte by byte: names of different length never compare bytes.
/// The order of the object model's SV-name and child-name maps.
struct quickStringCompare {
    bool operator()(KivString const& a, KivString const& b) const;
};

/// Appends the UTF-8 form of one code point; above 0x10FFFF appends "?" and returns 0, else 1.
int toUTF8(unsigned int codePoint, std::string& out);
/// Empties `out`, then appends each of `count` wide characters; returns how many were not "?".
int toUTF8(wchar_t const* text, unsigned long count, std::string& out);
/// Empties `out` and decodes `count` bytes into it; bad sequences give "?". Returns the length.
int fromUTF8(char const* bytes, unsigned long count, std::wstring& out);
std::string convertString(std::wstring const& text);
std::wstring convertWString(std::string const& text);

/// Input string stream over a copy of a text; the number and format parsers read from it.
class KivStringIStream : public std::istringstream {
public:
    explicit KivStringIStream(KivString const& text) : std::istringstream(text, std::ios::in) {}
};

/// Output string stream in which text is built.
class KivStringOStream : public std::ostringstream {
public:
    KivStringOStream() : std::ostringstream(std::ios::out) {}
};

}  // namespace OV4
