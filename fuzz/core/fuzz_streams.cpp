// Feeds arbitrary bytes to the stream readers, the block text parsers and the number conversions.
// The first byte picks the target; readers run a script whose operations are taken from the data
// itself. Only the stream's own exceptions may come out, nothing may allocate beyond what the data
// holds, and what the block parsers give must survive a round trip through its text form.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/streams/KivMemoryPropertyStream.h"
#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivSocket.h"
#include "core/streams/KivSocketStream.h"
#include "core/streams/KivStream.h"
#include "core/values/KivConversion.h"

namespace {

// Reports the mode given at construction as its PROPERTY_TYPE_ID and passes every other property
// id on to KivMemoryStream. One script can therefore run over the same bytes under different type
// ids.
class ModeStream : public OV4::KivMemoryStream {
public:
    explicit ModeStream(unsigned int mode) : KivMemoryStream(0), _mode(mode) {}
    unsigned int getProperty(unsigned int id) const override {
        return id == OV4::PROPERTY_TYPE_ID ? _mode : KivMemoryStream::getProperty(id);
    }

private:
    unsigned int _mode;
};

// Hands out the data in small receives of varying size, then reports the connection closed.
class DataSocket : public OV4::KivSocket {
public:
    DataSocket(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    // Hands out the smallest of the request, the bytes left and `_turn % 7`. The first call and
    // every seventh after it return 0 while data remains, so a reader must not take 0 for the end;
    // only the exception means that. With 10 bytes and requests of 16, the calls give 0, 1, 2, 3
    // and 4 bytes, and the sixth throws.
    unsigned int blockingRead(signed char* buffer, unsigned int size) override {
        if (_offset >= _size) throw OV4::SocketException();
        size_t n = std::min<size_t>({size, _size - _offset, static_cast<size_t>(_turn++ % 7)});
        for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<signed char>(_data[_offset + i]);
        _offset += n;
        return static_cast<unsigned int>(n);
    }
    void blockingWrite(signed char const*, unsigned int) override {}
    void close() override {}
    bool isOpen() const override { return true; }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _offset = 0;
    unsigned int _turn = 0;
};

// A written block reads back the same, through the stream and through the text form.
template <class Block>
void checkBlock(Block const& block) {
    OV4::KivMemoryStream copy(0);
    copy << block;
    Block back;
    copy >> back;
    // Aborts instead of throwing, because the entry point catches OV4Exception as ordinary corrupt
    // input and a failed comparison would go unnoticed.
    if (back != block) std::abort();
    Block parsed;
    OV4::fromString(parsed, OV4::toString(block));
    if (parsed != block) std::abort();
}

// Runs at most 64 operations and has no end-of-data test of its own: a read past the end leaves
// through the stream's exception, which the entry point catches. Operation codes and operands come
// from the same stream, so the bytes one operation consumes decide where the next code is read.
void runScript(OV4::KivStream& in) {
    for (int step = 0; step < 64; ++step) {
        // Only the low four bits count: 0 to 14 select the cases below and 15 falls to the
        // default. A byte of 0x1C is 28, and 28 % 16 = 12 reads a line.
        switch (in.readKivUByte() % 16) {
            case 0:
                in.readKivByte();
                break;
            case 1:
                in.readKivWord();
                break;
            case 2:
                in.readKivULong();
                break;
            case 3:
                in.readKivLong64();
                break;
            case 4:
                in.readKivFloat32();
                break;
            case 5:
                in.readKivFloat64();
                break;
            case 6: {
                OV4::KivString text;
                in.readKivString(text);
                break;
            }
            case 7: {
                OV4::KivBlock block;
                in.readKivBlock(block);
                // The check works on its own stream, so the position of `in` stays just behind the
                // block and the script carries on from there.
                checkBlock(block);
                break;
            }
            case 8: {
                OV4::KivBigBlock block;
                in.readKivBigBlock(block);
                checkBlock(block);
                break;
            }
            case 9: {
                std::vector<OV4::KivString> texts;
                in >> texts;
                break;
            }
            case 10: {
                std::list<OV4::KivString> texts;
                in >> texts;
                break;
            }
            case 11: {
                std::map<unsigned int, unsigned int> map;
                OV4::deserializeMap(in, map);
                break;
            }
            case 12: {
                std::string line;
                in.readLine(line, '\n');
                break;
            }
            case 13:
                in.discard(in.readKivUByte());
                break;
            case 14: {
                std::vector<unsigned long long> numbers;
                OV4::deserializeVector(in, numbers);
                break;
            }
            default: {
                OV4::KivMemoryStream part(0);
                // The length argument is evaluated before the call starts, so the length is taken
                // from `in` first and the nested stream is filled from the bytes after it.
                part.deserialize(in, in.readKivUWord());
                break;
            }
        }
    }
}

// Every integer type takes any double, NaN and infinities included, without undefined behaviour.
void convertNumber(double x) {
    signed char b;
    unsigned char ub;
    short w;
    unsigned short uw;
    int l;
    unsigned int ul;
    long long l64;
    unsigned long long ul64;
    // Of all these targets only `f` is read again, by the last toString, so fromDouble has to
    // store a float even for NaN. The other results are dropped, since performing the conversion
    // is the test.
    float f;
    OV4::KivError e;
    OV4::fromDouble(x, b);
    OV4::fromDouble(x, ub);
    OV4::fromDouble(x, w);
    OV4::fromDouble(x, uw);
    OV4::fromDouble(x, l);
    OV4::fromDouble(x, ul);
    OV4::fromDouble(x, l64);
    OV4::fromDouble(x, ul64);
    OV4::fromDouble(x, f);
    OV4::fromDouble(x, e);
    OV4::toString(x);
    OV4::toString(f, OV4::StringFormat(3, OV4::StringFormat::FLAG_EXPONENT));
}

// Tries the same bytes as both block types and as each number type, whether or not they look like
// one. The parsed double then goes on through convertNumber.
void parseText(const uint8_t* data, size_t size) {
    OV4::KivString text(reinterpret_cast<const char*>(data), size);
    OV4::KivBlock block;
    OV4::fromString(block, text);
    // The limit is inclusive and is tested before checkBlock, which copies the block and writes it
    // out as text, so an oversized result stops here first.
    if (block.size() > OV4::MAX_PARSED_BLOCK) std::abort();
    checkBlock(block);
    OV4::KivBigBlock big;
    OV4::fromString(big, text);
    if (big.size() > OV4::MAX_PARSED_BLOCK) std::abort();
    checkBlock(big);

    int l;
    unsigned char ub;
    unsigned int ul;
    unsigned long long ul64;
    double d;
    OV4::fromString(l, text);
    OV4::fromString(ub, text);
    OV4::fromString(ul, text);
    OV4::fromString(ul64, text);
    OV4::fromString(d, text);
    convertNumber(d);
    // Eight raw bytes reach bit patterns that typed text rarely yields, such as unusual NaNs and
    // denormals. memcpy is needed because `data` starts one byte into the input and may not be
    // aligned for a double.
    if (size >= 8) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        convertNumber(raw);
    }
}

}  // namespace

// The low two bits of the first byte choose the target and higher bits vary its setup, so the
// remaining bytes are pure payload. A selector of 12 gives 12 % 4 = 0, a ModeStream, and (12 >> 2)
// % 4 = 3, which is mode 7.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    try {
        switch (selector % 4) {
            case 0: {
                static const unsigned int modes[] = {0, 1, 2, 7};
                ModeStream in(modes[(selector >> 2) % 4]);
                // The whole payload is written before the script starts, so the script only reads.
                in.write(data, static_cast<unsigned int>(size));
                runScript(in);
                break;
            }
            case 1: {
                OV4::KivMemoryPropertyStream in(data, static_cast<unsigned int>(size));
                runScript(in);
                break;
            }
            case 2:
                parseText(data, size);
                break;
            default: {
                DataSocket socket(data, size);
                // This branch is reached only when selector % 4 is 3, so the second argument runs
                // over 4, 8 and so on up to 32 and is never zero. The socket is declared first
                // because the stream is built on it and must be destroyed before it.
                OV4::KivSocketStream in(socket, 1 + selector % 32, 16);
                runScript(in);
                break;
            }
        }
    } catch (OV4::OV4Exception const&) {
        // Corrupt input ends in the stream's own exceptions; anything else escapes and is a finding.
    }
    return 0;
}
