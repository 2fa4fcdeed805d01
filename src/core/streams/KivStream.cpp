#include "core/streams/KivStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/streams/KivStreamProperties.h"

namespace OV4 {

namespace {

// Data whose length the stream cannot check grows by at most this much before its bytes arrive.
const unsigned int kReadChunk = 64 * 1024;

// The longest mode-1 text: its length word 2u + 2 must fit in 16 bits.
const size_t kMaxUcs2Units = 32766;

enum StringMode : unsigned int { STRING_UTF8 = 0, STRING_UCS2 = 1, STRING_UTF8_BYTEWISE = 2 };

}  // namespace

// --- Bytes ---

void KivStream::read(void*, unsigned int count) {
    _readCounter += count;
}

void KivStream::write(void const*, unsigned int count) {
    _writeCounter += count;
}

void KivStream::flush() {}

unsigned int KivStream::getProperty(unsigned int id) const {
    if (id == PROPERTY_VERSION_ID) return KivStreamProperties::CURRENT_VERSION;
    if (id == PROPERTY_TYPE_ID) return STRING_UTF8;
    return 0xFFFFFFFFu;
}

void KivStream::discard(unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) readKivByte();
}

void KivStream::checkReadable(unsigned long long) {}

template <class Bytes>
void KivStream::readBytes(Bytes& target, unsigned int count) {
    checkReadable(count);
    Bytes data;
    while (data.size() < count) {
        size_t chunk = std::min<size_t>(count - data.size(), kReadChunk);
        size_t filled = data.size();
        data.resize(filled + chunk);
        read(&data[filled], static_cast<unsigned int>(chunk));
    }
    target.swap(data);
}

// --- Readers ---
// Buffers start zeroed so that a subclass which moves no data (the base) yields 0, not garbage.

signed char KivStream::readKivByte() {
    return static_cast<signed char>(readKivUByte());
}

unsigned char KivStream::readKivUByte() {
    unsigned char b = 0;
    read(&b, 1);
    return b;
}

short KivStream::readKivWord() {
    return static_cast<short>(readKivUWord());
}

unsigned short KivStream::readKivUWord() {
    unsigned char b[2] = {};
    read(b, 2);
    return static_cast<unsigned short>((b[0] << 8) | b[1]);
}

int KivStream::readKivLong() {
    return static_cast<int>(readKivULong());
}

unsigned int KivStream::readKivULong() {
    unsigned char b[4] = {};
    read(b, 4);
    return (static_cast<unsigned int>(b[0]) << 24) | (static_cast<unsigned int>(b[1]) << 16) |
           (static_cast<unsigned int>(b[2]) << 8) | b[3];
}

long long KivStream::readKivLong64() {
    return static_cast<long long>(readKivULong64());
}

unsigned long long KivStream::readKivULong64() {
    unsigned char b[8] = {};
    read(b, 8);
    unsigned long long v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

float KivStream::readKivFloat32() {
    unsigned int bits = readKivULong();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double KivStream::readKivFloat64() {
    unsigned long long bits = readKivULong64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void KivStream::readKivString(KivString& text) {
    switch (getProperty(PROPERTY_TYPE_ID)) {
        case STRING_UTF8: {
            unsigned int count = readKivULong();
            std::string bytes;
            readBytes(bytes, count);
            text.swap(bytes);
            break;
        }
        case STRING_UCS2: {
            // The unit count wraps in 16 bits: a length word of 0 or 1 announces 65535 units.
            unsigned short length = readKivUWord();
            unsigned short units = static_cast<unsigned short>(length / 2 - 1);
            checkReadable(2ULL * units + 2);
            std::wstring wide;
            wide.reserve(units);
            for (unsigned int i = 0; i < units; ++i) wide += static_cast<wchar_t>(readKivUWord());
            if (readKivUWord() != 0) throw KivStreamReadException();
            text = KivString(wide);
            break;
        }
        case STRING_UTF8_BYTEWISE: {
            unsigned int count = readKivULong();
            checkReadable(count);
            std::string bytes;
            bytes.reserve(std::min(count, kReadChunk));
            for (unsigned int i = 0; i < count; ++i) bytes += static_cast<char>(readKivUByte());
            text.swap(bytes);
            break;
        }
        default:
            break;
    }
}

void KivStream::readKivBlock(KivBlock& block) {
    unsigned short count = readKivUWord();
    std::basic_string<unsigned char> bytes;
    readBytes(bytes, count);
    block.swap(bytes);
}

void KivStream::readKivBigBlock(KivBigBlock& block) {
    unsigned int count = readKivULong();
    std::basic_string<unsigned char> bytes;
    readBytes(bytes, count);
    block.swap(bytes);
}

// --- Writers ---

void KivStream::writeKivByte(signed char v) {
    writeKivUByte(static_cast<unsigned char>(v));
}

void KivStream::writeKivUByte(unsigned char v) {
    write(&v, 1);
}

void KivStream::writeKivWord(short v) {
    writeKivUWord(static_cast<unsigned short>(v));
}

void KivStream::writeKivUWord(unsigned short v) {
    unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    write(b, 2);
}

void KivStream::writeKivLong(int v) {
    writeKivULong(static_cast<unsigned int>(v));
}

void KivStream::writeKivULong(unsigned int v) {
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    write(b, 4);
}

void KivStream::writeKivLong64(long long v) {
    writeKivULong64(static_cast<unsigned long long>(v));
}

void KivStream::writeKivULong64(unsigned long long v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    write(b, 8);
}

void KivStream::writeKivFloat32(float v) {
    unsigned int bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeKivULong(bits);
}

void KivStream::writeKivFloat64(double v) {
    unsigned long long bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeKivULong64(bits);
}

void KivStream::writeKivString(KivString const& text) {
    switch (getProperty(PROPERTY_TYPE_ID)) {
        case STRING_UTF8: {
            unsigned int count = detail::checkedCount(text.size());
            writeKivULong(count);
            write(text.data(), count);
            break;
        }
        case STRING_UCS2: {
            // Each code point keeps only its low 16 bits; no surrogate pairs are formed.
            std::wstring wide = convertWString(text);
            if (wide.size() > kMaxUcs2Units) throw KivStreamWriteException();
            writeKivUWord(static_cast<unsigned short>(2 * wide.size() + 2));
            for (wchar_t c : wide) writeKivUWord(static_cast<unsigned short>(c));
            writeKivUWord(0);
            break;
        }
        case STRING_UTF8_BYTEWISE: {
            writeKivULong(detail::checkedCount(text.size()));
            for (char c : text) writeKivUByte(static_cast<unsigned char>(c));
            break;
        }
        default:
            break;
    }
}

void KivStream::writeKivBlock(KivBlock const& block) {
    if (block.size() > std::numeric_limits<unsigned short>::max()) throw KivStreamWriteException();
    writeKivUWord(static_cast<unsigned short>(block.size()));
    write(block.data(), static_cast<unsigned int>(block.size()));
}

void KivStream::writeKivBigBlock(KivBigBlock const& block) {
    unsigned int count = detail::checkedCount(block.size());
    writeKivULong(count);
    write(block.data(), count);
}

// --- Text lines ---

void KivStream::readLine(std::string& line, char delimiter) {
    line.clear();
    // Bytes arrive one at a time; gather them so the line grows in steps, not byte by byte.
    char pending[100];
    size_t fill = 0;
    for (unsigned int length = 1;; ++length) {
        char c = static_cast<char>(readKivUByte());
        pending[fill++] = c;
        if (fill == sizeof pending) {
            line.append(pending, fill);
            fill = 0;
        }
        if (c == delimiter) break;
        if (length >= MAX_LINE_LENGTH) throw KivStreamReadException();
    }
    line.append(pending, fill);
}

// --- Stream operators ---

KivStream& operator<<(KivStream& out, signed char v) {
    return out.writeKivByte(v), out;
}
KivStream& operator<<(KivStream& out, unsigned char v) {
    return out.writeKivUByte(v), out;
}
KivStream& operator<<(KivStream& out, short v) {
    return out.writeKivWord(v), out;
}
KivStream& operator<<(KivStream& out, unsigned short v) {
    return out.writeKivUWord(v), out;
}
KivStream& operator<<(KivStream& out, int v) {
    return out.writeKivLong(v), out;
}
KivStream& operator<<(KivStream& out, unsigned int v) {
    return out.writeKivULong(v), out;
}
KivStream& operator<<(KivStream& out, long long v) {
    return out.writeKivLong64(v), out;
}
KivStream& operator<<(KivStream& out, unsigned long long v) {
    return out.writeKivULong64(v), out;
}
KivStream& operator<<(KivStream& out, float v) {
    return out.writeKivFloat32(v), out;
}
KivStream& operator<<(KivStream& out, double v) {
    return out.writeKivFloat64(v), out;
}
KivStream& operator<<(KivStream& out, KivString const& v) {
    return out.writeKivString(v), out;
}
KivStream& operator<<(KivStream& out, KivBlock const& v) {
    return out.writeKivBlock(v), out;
}
KivStream& operator<<(KivStream& out, KivBigBlock const& v) {
    return out.writeKivBigBlock(v), out;
}

KivStream& operator>>(KivStream& in, signed char& v) {
    return v = in.readKivByte(), in;
}
KivStream& operator>>(KivStream& in, unsigned char& v) {
    return v = in.readKivUByte(), in;
}
KivStream& operator>>(KivStream& in, short& v) {
    return v = in.readKivWord(), in;
}
KivStream& operator>>(KivStream& in, unsigned short& v) {
    return v = in.readKivUWord(), in;
}
KivStream& operator>>(KivStream& in, int& v) {
    return v = in.readKivLong(), in;
}
KivStream& operator>>(KivStream& in, unsigned int& v) {
    return v = in.readKivULong(), in;
}
KivStream& operator>>(KivStream& in, long long& v) {
    return v = in.readKivLong64(), in;
}
KivStream& operator>>(KivStream& in, unsigned long long& v) {
    return v = in.readKivULong64(), in;
}
KivStream& operator>>(KivStream& in, float& v) {
    return v = in.readKivFloat32(), in;
}
KivStream& operator>>(KivStream& in, double& v) {
    return v = in.readKivFloat64(), in;
}
KivStream& operator>>(KivStream& in, KivString& v) {
    return in.readKivString(v), in;
}
KivStream& operator>>(KivStream& in, KivBlock& v) {
    return in.readKivBlock(v), in;
}
KivStream& operator>>(KivStream& in, KivBigBlock& v) {
    return in.readKivBigBlock(v), in;
}

// --- Containers ---

namespace detail {

unsigned int checkedCount(size_t size) {
    if (size > std::numeric_limits<unsigned int>::max()) throw KivStreamWriteException();
    return static_cast<unsigned int>(size);
}

unsigned int readCount(KivStream& in) {
    unsigned int count = in.readKivULong();
    in.checkReadable(count);
    return count;
}

}  // namespace detail

KivStream& operator<<(KivStream& out, std::vector<KivString> const& items) {
    return serializeVector(out, items);
}
KivStream& operator<<(KivStream& out, std::list<KivString> const& items) {
    return serializeList(out, items);
}
KivStream& operator>>(KivStream& in, std::vector<KivString>& items) {
    return deserializeVector(in, items);
}
KivStream& operator>>(KivStream& in, std::list<KivString>& items) {
    return deserializeList(in, items);
}

}  // namespace OV4
