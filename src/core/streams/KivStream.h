// KivStream: the one binary stream interface of the system, with the byte encoding of every data
// type, the three string modes, and the sequence and map encodings.
//
// Encodings: 16- and 32-bit integers big-endian; 64-bit integers little-endian; Float32 as the bits
// of a ULong, Float64 as the bits of a ULong64; Block = UWord length + bytes; BigBlock = ULong length
// + bytes; strings by the string mode the stream reports for PROPERTY_TYPE_ID (0: ULong byte count +
// bytes; 1: UCS-2 with a UWord length 2u+2 and a 0 terminator; 2: like 0, byte by byte; any other
// mode: nothing is written or read). Sequences: ULong count + elements; maps: ULong count + (key,
// value) in key order.
//
// Subclasses move bytes (read, write, flush) and answer getProperty; every reader and writer is built
// on those. A length field read from the data is checked with checkReadable before anything is
// allocated, and data of a length that cannot be checked is read in bounded chunks. One thread at a
// time, except that KivSocketStream allows one reader and one writer at once.
#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/OV4Exception.h"
#include "core/values/KivBlock.h"
#include "core/values/KivString.h"

namespace OV4 {

class KivStream {
public:
    /// A line read by readLine that has not ended after this many bytes is a read failure.
    static constexpr unsigned int MAX_LINE_LENGTH = 1u << 20;

    KivStream() = default;
    KivStream(KivStream const&) = delete;
    KivStream& operator=(KivStream const&) = delete;

    // --- Bytes (what subclasses override) ---
    /// Fills `buffer` with the next `count` bytes or throws (normally KivStreamReadException).
    /// The base only adds `count` to the read counter.
    virtual void read(void* buffer, unsigned int count);
    /// Appends `count` bytes or throws (normally KivStreamWriteException). The base only counts.
    virtual void write(void const* buffer, unsigned int count);
    virtual void flush();
    /// A header property: the base answers 9 for PROPERTY_VERSION_ID, 0 for PROPERTY_TYPE_ID and
    /// 0xFFFFFFFF for any other id, so a stream without a header reads as version 9, string mode 0.
    virtual unsigned int getProperty(unsigned int id) const;
    /// Skips `count` bytes; the base reads them one by one through readKivByte.
    virtual void discard(unsigned int count);
    virtual ~KivStream() = default;

    // --- Readers ---
    virtual signed char readKivByte();
    virtual unsigned char readKivUByte();
    virtual short readKivWord();
    virtual unsigned short readKivUWord();
    virtual int readKivLong();
    virtual unsigned int readKivULong();
    virtual long long readKivLong64();
    virtual unsigned long long readKivULong64();
    virtual float readKivFloat32();
    virtual double readKivFloat64();
    /// Replaces `text` by the string read in the stream's string mode; leaves it unchanged when the
    /// read fails (a mode-1 terminator that is not 0 throws "Stream read error") and in unknown modes.
    virtual void readKivString(KivString& text);
    /// Replaces the block's bytes; unchanged when the read fails.
    virtual void readKivBlock(KivBlock& block);
    virtual void readKivBigBlock(KivBigBlock& block);

    // --- Writers ---
    virtual void writeKivByte(signed char v);
    virtual void writeKivUByte(unsigned char v);
    virtual void writeKivWord(short v);
    virtual void writeKivUWord(unsigned short v);
    virtual void writeKivLong(int v);
    virtual void writeKivULong(unsigned int v);
    virtual void writeKivLong64(long long v);
    virtual void writeKivULong64(unsigned long long v);
    virtual void writeKivFloat32(float v);
    virtual void writeKivFloat64(double v);
    /// Throws KivStreamWriteException, writing nothing, for a text its length field cannot carry
    /// (in mode 1 more than 32766 UCS-2 units).
    virtual void writeKivString(KivString const& text);
    /// Throws KivStreamWriteException, writing nothing, for a Block of more than 65535 bytes.
    virtual void writeKivBlock(KivBlock const& block);
    virtual void writeKivBigBlock(KivBigBlock const& block);

    // --- Text lines ---
    /// Replaces `line` by the bytes up to and including the next `delimiter`. A line that has not
    /// ended within MAX_LINE_LENGTH bytes throws KivStreamReadException.
    virtual void readLine(std::string& line, char delimiter);

    // --- Length checks ---
    /// Throws the stream's read failure when fewer than `count` bytes remain to be read. Readers call
    /// it with every length and count field before they allocate. The base cannot tell and accepts
    /// any count (such streams are read in bounded chunks).
    virtual void checkReadable(unsigned long long count);

    // --- Counters (bytes moved, as the subclass counts them) ---
    unsigned int getReadCounter() const { return _readCounter; }
    unsigned int getWriteCounter() const { return _writeCounter; }
    void setReadCounter(unsigned int count) { _readCounter = count; }
    void setWriteCounter(unsigned int count) { _writeCounter = count; }

protected:
    unsigned int _readCounter = 0;
    unsigned int _writeCounter = 0;

private:
    template <class Bytes>
    void readBytes(Bytes& target, unsigned int count);
};

// --- Stream operators of the plain encodings ---
KivStream& operator<<(KivStream& out, signed char v);
KivStream& operator<<(KivStream& out, unsigned char v);
KivStream& operator<<(KivStream& out, short v);
KivStream& operator<<(KivStream& out, unsigned short v);
KivStream& operator<<(KivStream& out, int v);
KivStream& operator<<(KivStream& out, unsigned int v);
KivStream& operator<<(KivStream& out, long long v);
KivStream& operator<<(KivStream& out, unsigned long long v);
KivStream& operator<<(KivStream& out, float v);
KivStream& operator<<(KivStream& out, double v);
KivStream& operator<<(KivStream& out, KivString const& v);
KivStream& operator<<(KivStream& out, KivBlock const& v);
KivStream& operator<<(KivStream& out, KivBigBlock const& v);

KivStream& operator>>(KivStream& in, signed char& v);
KivStream& operator>>(KivStream& in, unsigned char& v);
KivStream& operator>>(KivStream& in, short& v);
KivStream& operator>>(KivStream& in, unsigned short& v);
KivStream& operator>>(KivStream& in, int& v);
KivStream& operator>>(KivStream& in, unsigned int& v);
KivStream& operator>>(KivStream& in, long long& v);
KivStream& operator>>(KivStream& in, unsigned long long& v);
KivStream& operator>>(KivStream& in, float& v);
KivStream& operator>>(KivStream& in, double& v);
KivStream& operator>>(KivStream& in, KivString& v);
KivStream& operator>>(KivStream& in, KivBlock& v);
KivStream& operator>>(KivStream& in, KivBigBlock& v);

// --- Containers ---
// Writers throw KivStreamWriteException for more than 0xFFFFFFFF elements. Readers empty the
// container, then read the count, refuse a count larger than the bytes that remain (every element
// takes at least one byte), and read each element into a fresh default value.

template <class T>
KivStream& serializeVector(KivStream& out, std::vector<T> const& items);
template <class T>
KivStream& deserializeVector(KivStream& in, std::vector<T>& items);
template <class T>
KivStream& serializeList(KivStream& out, std::list<T> const& items);
template <class T>
KivStream& deserializeList(KivStream& in, std::list<T>& items);
/// Entries in ascending key order, each key then value.
template <class K, class V>
KivStream& serializeMap(KivStream& out, std::map<K, V> const& items);
/// When a key repeats, the later value wins.
template <class K, class V>
KivStream& deserializeMap(KivStream& in, std::map<K, V>& items);

KivStream& operator<<(KivStream& out, std::vector<KivString> const& items);
KivStream& operator<<(KivStream& out, std::list<KivString> const& items);
KivStream& operator>>(KivStream& in, std::vector<KivString>& items);
KivStream& operator>>(KivStream& in, std::list<KivString>& items);

// --- Container templates ---

namespace detail {
unsigned int checkedCount(size_t size);  // throws KivStreamWriteException above 32 bits
unsigned int readCount(KivStream& in);   // reads and checks against the bytes that remain

// A vector and a list share one stream form: the ULong count, then each item.
template <class Sequence>
KivStream& serializeSequence(KivStream& out, Sequence const& items) {
    out.writeKivULong(checkedCount(items.size()));
    for (auto const& item : items) out << item;
    return out;
}

template <class Sequence>
KivStream& deserializeSequence(KivStream& in, Sequence& items) {
    items.clear();
    unsigned int count = readCount(in);
    for (unsigned int i = 0; i < count; ++i) {
        typename Sequence::value_type item{};
        in >> item;
        items.push_back(std::move(item));
    }
    return in;
}
}  // namespace detail

template <class T>
KivStream& serializeVector(KivStream& out, std::vector<T> const& items) {
    return detail::serializeSequence(out, items);
}

template <class T>
KivStream& deserializeVector(KivStream& in, std::vector<T>& items) {
    return detail::deserializeSequence(in, items);
}

template <class T>
KivStream& serializeList(KivStream& out, std::list<T> const& items) {
    return detail::serializeSequence(out, items);
}

template <class T>
KivStream& deserializeList(KivStream& in, std::list<T>& items) {
    return detail::deserializeSequence(in, items);
}

template <class K, class V>
KivStream& serializeMap(KivStream& out, std::map<K, V> const& items) {
    out.writeKivULong(detail::checkedCount(items.size()));
    for (auto const& entry : items) out << entry.first << entry.second;
    return out;
}

template <class K, class V>
KivStream& deserializeMap(KivStream& in, std::map<K, V>& items) {
    items.clear();
    unsigned int count = detail::readCount(in);
    for (unsigned int i = 0; i < count; ++i) {
        K key{};
        V value{};
        in >> key >> value;
        items.insert_or_assign(std::move(key), std::move(value));
    }
    return in;
}

}  // namespace OV4
