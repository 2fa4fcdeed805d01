// KivBlock (code 8) and KivBigBlock (code 12): opaque byte strings of the data model.
//
// In memory the two are the same; they differ in their stream form (16-bit or 32-bit length) and in
// their text parser. Comparison is byte-wise and unsigned. Text form and parsers: toString and
// fromString of KivConversion.h; stream form: readKivBlock / writeKivBlock and the BigBlock pair of
// KivStream.h.
#pragma once

#include <sstream>
#include <string>

#include "core/values/KivString.h"

namespace OV4 {

class KivBlock : public std::basic_string<unsigned char> {
public:
    KivBlock() = default;
    virtual ~KivBlock() = default;
    KivBlock(KivBlock const&) = default;
    KivBlock(KivBlock&&) = default;
    KivBlock& operator=(KivBlock const&) = default;
    KivBlock& operator=(KivBlock&&) = default;

    static KivBlock fromString(KivString const& text);
    static KivBlock fromString(char const* text);
    static KivBlock fromData(unsigned char const* data, unsigned short length);

protected:
    KivBlock(unsigned char const* data, size_t length) : std::basic_string<unsigned char>(data, length) {}
};

class KivBigBlock : public KivBlock {
public:
    KivBigBlock() = default;

    static KivBigBlock fromData(unsigned char const* data, unsigned int length);
};

/// Writes the block's text form (bytes in decimal separated by single spaces, as toString gives it).
std::ostringstream& operator<<(std::ostringstream& out, KivBlock const& block);
std::ostringstream& operator<<(std::ostringstream& out, KivBigBlock const& block);

}  // namespace OV4
