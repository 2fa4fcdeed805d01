#include "presets/FirmwareImageCheck.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <boost/crc.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kImageTarBlock = 512;
const size_t kImageReadBlock = 64 * 1024;
const unsigned char kXzMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0};
/// The longest name or comment a gzip header may hold: gzip writes a file's name there, and nothing
/// else in an image needs more.
const unsigned long long kMaxGzipField = 64 * 1024;

bool imageCheckStopped(FirmwareImageCheck::Stop const& stop) {
    return stop && stop();
}

/// One pass of libarchive over an image file from its start: the three compressions an image may
/// come in (and none), and either the tar formats or the raw stream. The pass reads the file itself,
/// a block at a time, and asks the stop hook before each block: libarchive may read much for one
/// call of ours (thousands of empty compressed streams before any byte comes out), and a stop must
/// end even that.
class ImageArchivePass {
public:
    ImageArchivePass(bool asTar, FirmwareImageCheck::Stop const& stop)
        : _archive(archive_read_new()), _stop(stop) {
        if (!_archive) return;
        archive_read_support_filter_gzip(_archive);
        archive_read_support_filter_bzip2(_archive);
        archive_read_support_filter_xz(_archive);
        if (asTar) {
            archive_read_support_format_tar(_archive);
        } else {
            archive_read_support_format_raw(_archive);
        }
    }
    ~ImageArchivePass() {
        if (_archive) archive_read_free(_archive);
    }
    ImageArchivePass(ImageArchivePass const&) = delete;
    ImageArchivePass& operator=(ImageArchivePass const&) = delete;

    /// Opens the pass on `fd`, rewound to its start.
    bool open(int fd) {
        if (!_archive || ::lseek(fd, 0, SEEK_SET) != 0) return false;
        _fd = fd;
        _block.resize(kImageReadBlock);
        return archive_read_open(_archive, this, nullptr, &ImageArchivePass::readBlock, nullptr) ==
               ARCHIVE_OK;
    }
    archive* get() const { return _archive; }
    /// Asks the stop hook, unless it said stop during this pass already (libarchive may hand back
    /// what it holds, or read again, after a read of ours failed on a stop): true once it has.
    bool stopAsked() { return _stopped || (_stopped = imageCheckStopped(_stop)); }
    /// Whether the hook said stop during this pass.
    bool stopped() const { return _stopped; }
    std::string error() const {
        char const* text = _archive ? archive_error_string(_archive) : nullptr;
        return text ? text : "the archive library failed";
    }
    /// Bytes taken so far from the unpacked stream, and from the file.
    unsigned long long unpacked() const {
        return static_cast<unsigned long long>(archive_filter_bytes(_archive, 0));
    }
    unsigned long long packed() const {
        return static_cast<unsigned long long>(archive_filter_bytes(_archive, -1));
    }
    /// The outermost compression; ARCHIVE_FILTER_NONE for a plain file.
    int compression() const { return archive_filter_code(_archive, archive_filter_count(_archive) - 2); }

private:
    static la_ssize_t readBlock(archive* a, void* data, void const** buffer) {
        auto* self = static_cast<ImageArchivePass*>(data);
        if (self->stopAsked()) {
            archive_set_error(a, ECANCELED, "%s", FirmwareImageCheck::kStoppedText);
            return ARCHIVE_FATAL;
        }
        ssize_t got = ::read(self->_fd, self->_block.data(), self->_block.size());
        if (got < 0) {
            archive_set_error(a, errno, "cannot read the file");
            return ARCHIVE_FATAL;
        }
        *buffer = self->_block.data();
        return got;
    }

    archive* _archive;
    FirmwareImageCheck::Stop const& _stop;
    int _fd = -1;
    std::vector<unsigned char> _block;
    bool _stopped = false;
};

std::string imageDamaged(std::string const& why) {
    return "it is damaged: " + why;
}

std::string imageUnpacksTooFar(unsigned long long cap) {
    return "it unpacks to more than " + FirmwareImageCheck::sizeText(cap);
}

std::string imageGzipFieldTooLong() {
    return "its gzip header holds a name or comment longer than " +
           FirmwareImageCheck::sizeText(kMaxGzipField);
}

uint32_t littleEndian32(unsigned char const* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

/// Whether the 12 bytes at `footer` are an xz stream footer: "YZ", flags of which the first byte is
/// zero and the second a check type, and the CRC-32 of backward size and flags.
bool isXzFooter(unsigned char const* footer) {
    if (footer[10] != 'Y' || footer[11] != 'Z' || footer[8] != 0 || footer[9] > 0x0f) return false;
    boost::crc_32_type crc;
    crc.process_bytes(footer + 4, 6);
    return littleEndian32(footer) == crc.checksum();
}

/// What the scan for a footer before the data's end found.
enum class XzTrail { None, Found, Stopped };

/// Whether a whole xz stream ends before `dataEnd`: the last stream footer in the file is followed by
/// more than zeros. The xz decoder takes such bytes for the start of another stream and fails as it
/// does on a stream cut short; the footer tells them apart. One pass back from the end, a block a
/// read and the stop hook asked at each: every byte may be the end of a footer, so a file of "YZ"
/// must cost no more than any other.
XzTrail xzStreamEndsBefore(int fd, unsigned long long dataEnd, FirmwareImageCheck::Stop const& stop) {
    const size_t kFooter = 12;
    // Each block holds the footer ends in (low, high] and the 11 bytes before the first of them.
    std::vector<unsigned char> buffer(kImageReadBlock + kFooter - 1);
    unsigned long long high = dataEnd;
    while (high >= kFooter) {
        if (imageCheckStopped(stop)) return XzTrail::Stopped;
        unsigned long long const low = high > kImageReadBlock ? high - kImageReadBlock : 0;
        unsigned long long const from = std::max<unsigned long long>(low + 1, kFooter) - kFooter;
        auto const n = static_cast<size_t>(high - from);
        if (::pread(fd, buffer.data(), n, static_cast<off_t>(from)) != static_cast<ssize_t>(n))
            return XzTrail::None;
        for (size_t footerEnd = n; footerEnd >= kFooter && from + footerEnd > low; --footerEnd) {
            if (isXzFooter(buffer.data() + footerEnd - kFooter))
                return from + footerEnd < dataEnd ? XzTrail::Found : XzTrail::None;
        }
        high = low;
    }
    return XzTrail::None;
}

bool imageIsXz(int fd) {
    unsigned char head[sizeof kXzMagic] = {};
    return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::equal(head, head + sizeof head, kXzMagic);
}

/// Why a pass failed, even as it opened: data after the compressed stream, or damage.
std::string imageDamagedOrTrailed(ImageArchivePass const& pass, int fd, unsigned long long dataEnd,
                                  FirmwareImageCheck::Stop const& stop) {
    if (pass.stopped()) return FirmwareImageCheck::kStoppedText;
    if (imageIsXz(fd)) {
        switch (xzStreamEndsBefore(fd, dataEnd, stop)) {
            case XzTrail::Found:
                return "it holds data after its compressed stream";
            case XzTrail::Stopped:
                return FirmwareImageCheck::kStoppedText;
            case XzTrail::None:
                break;
        }
    }
    return imageDamaged(pass.error());
}

/// Where the data of the file ends: its size without the zeros at its end. Padding costs nothing
/// to write, so it must not raise what the image may unpack to.
bool imageDataEnd(int fd, unsigned long long size, FirmwareImageCheck::Stop const& stop,
                  unsigned long long& end) {
    std::vector<char> buffer(kImageReadBlock);
    end = size;
    while (end > 0) {
        if (imageCheckStopped(stop)) return false;
        size_t const n = static_cast<size_t>(std::min<unsigned long long>(end, buffer.size()));
        if (::pread(fd, buffer.data(), n, static_cast<off_t>(end - n)) != static_cast<ssize_t>(n))
            return true;
        for (size_t i = n; i > 0; --i) {
            if (buffer[i - 1] != 0) {
                end = end - n + i;
                return true;
            }
        }
        end -= n;
    }
    return true;
}

/// Where a NUL-ended gzip header field that starts at `at` ends (past its NUL), read a block at a
/// time and never past kMaxGzipField bytes; empty text when it does, else why not.
std::string skipGzipField(int fd, unsigned long long& at, FirmwareImageCheck::Stop const& stop) {
    std::vector<char> buffer(4096);
    for (unsigned long long taken = 0; taken <= kMaxGzipField;) {
        if (imageCheckStopped(stop)) return FirmwareImageCheck::kStoppedText;
        ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (got <= 0) return imageDamaged("its gzip header is cut short");
        auto const* nul = static_cast<char const*>(std::memchr(buffer.data(), 0, static_cast<size_t>(got)));
        if (nul) {
            at += static_cast<unsigned long long>(nul - buffer.data()) + 1;
            return taken + static_cast<unsigned long long>(nul - buffer.data()) <= kMaxGzipField
                       ? std::string()
                       : imageGzipFieldTooLong();
        }
        at += static_cast<unsigned long long>(got);
        taken += static_cast<unsigned long long>(got);
    }
    return imageGzipFieldTooLong();
}

/// Whether the two bytes at `headerEnd` hold the low 16 bits of the CRC-32 of the gzip header before
/// them, as gzip and zlib insist when the header says it carries them; empty text when they do. The
/// header is at most some 200 KiB (an extra field, a name and a comment, each bounded).
std::string gzipHeaderCrcProblem(int fd, unsigned long long headerEnd, FirmwareImageCheck::Stop const& stop) {
    std::vector<unsigned char> buffer(kImageReadBlock);
    uLong crc = crc32(0, Z_NULL, 0);
    for (unsigned long long at = 0; at < headerEnd;) {
        if (imageCheckStopped(stop)) return FirmwareImageCheck::kStoppedText;
        auto const want = static_cast<size_t>(std::min<unsigned long long>(buffer.size(), headerEnd - at));
        ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
        if (got <= 0) return imageDamaged("its gzip header is cut short");
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
        at += static_cast<unsigned long long>(got);
    }
    unsigned char stored[2] = {};
    if (::pread(fd, stored, 2, static_cast<off_t>(headerEnd)) != 2)
        return imageDamaged("its gzip header is cut short");
    if ((static_cast<uLong>(stored[0]) | static_cast<uLong>(stored[1]) << 8) != (crc & 0xffff))
        return imageDamaged("the gzip header checksum does not match");
    return {};
}

/// Reads the one gzip member the file must be, with zlib, before libarchive sees it: its header
/// here, field by field, so that no name or comment is taken whole into memory (libarchive would
/// take it in one read, deaf to the stop hook); then its deflate stream to its end, within what it
/// may unpack to. `compressed` is then the length of the deflate stream alone, which is all that
/// what the image may unpack to grows with: header fields are free to pad. Nothing but zeros may
/// follow the member, so libarchive, which joins members, meets no second one.
/// Empty text when the member is whole, and when the file is no gzip stream zlib reads (`compressed`
/// is then left as it is, and libarchive says what the file is).
std::string readGzipMember(int fd, unsigned long long dataEnd, FirmwareImageCheck::Stop const& stop,
                           unsigned long long& compressed) {
    unsigned char header[10] = {};
    bool const gzip = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                      header[0] == 0x1f && header[1] == 0x8b && header[2] == 8 && (header[3] & 0xe0) == 0;
    if (!gzip) return {};
    unsigned const flags = header[3];
    unsigned long long at = sizeof header;
    if (flags & 0x04) {  // FEXTRA: its length, then that many bytes (at most 65,535)
        unsigned char length[2] = {};
        if (::pread(fd, length, 2, static_cast<off_t>(at)) != 2)
            return imageDamaged("its gzip header is cut short");
        at += 2 +
              (static_cast<unsigned long long>(length[0]) | static_cast<unsigned long long>(length[1]) << 8);
    }
    for (unsigned field : {0x08u, 0x10u}) {  // FNAME, FCOMMENT
        if (!(flags & field)) continue;
        std::string why = skipGzipField(fd, at, stop);
        if (!why.empty()) return why;
    }
    if (flags & 0x02) {  // FHCRC
        std::string why = gzipHeaderCrcProblem(fd, at, stop);
        if (!why.empty()) return why;
        at += 2;
    }
    if (at >= dataEnd) return imageDamaged("its gzip header is cut short");

    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return "the archive library failed";
    // The most it may unpack to, were the whole rest of the file its stream; the passes after this
    // one hold it to the stream's real length.
    unsigned long long const cap = FirmwareImageCheck::unpackedCap(dataEnd - at);
    std::vector<unsigned char> in(kImageReadBlock);
    std::vector<unsigned char> out(kImageReadBlock);
    auto offset = static_cast<off_t>(at);
    std::string found;
    int result = Z_OK;
    for (;;) {
        if (imageCheckStopped(stop)) {
            found = FirmwareImageCheck::kStoppedText;
            break;
        }
        if (z.avail_in == 0) {
            ssize_t got = ::pread(fd, in.data(), in.size(), offset);
            if (got <= 0) {
                found = imageDamaged("its gzip stream is cut short");
                break;
            }
            offset += got;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        if (z.total_out > cap) {
            found = imageUnpacksTooFar(cap);
            break;
        }
        if (result == Z_STREAM_END) break;
        if (result != Z_OK) {
            found = imageDamaged(z.msg ? z.msg : "its gzip stream cannot be read");
            break;
        }
    }
    unsigned long long const deflated = z.total_in;
    inflateEnd(&z);
    if (!found.empty()) return found;
    compressed = deflated;
    // The trailer's 8 bytes (CRC-32 and length) end the member; libarchive's pass compares them.
    unsigned long long const memberEnd = at + deflated + 8;
    if (memberEnd > dataEnd) return {};
    if (memberEnd < dataEnd) {
        unsigned char next[2] = {};
        if (::pread(fd, next, 2, static_cast<off_t>(memberEnd)) == 2 && next[0] == 0x1f && next[1] == 0x8b)
            return "it holds more than one gzip member";
        return "it holds data after its compressed stream";
    }
    return {};
}

/// A window of the file for walks that take a few bytes at a time: a miss reads the window centred
/// on what is asked, so a walk either way, or one that starts again a little way back (the next xz
/// stream's index, before this one's), is served by one read for every half window it moves.
class ImageWindow {
public:
    static constexpr size_t kHalf = kImageReadBlock / 2;

    ImageWindow(int fd, unsigned long long end) : _fd(fd), _end(end) {}
    /// The `n` bytes at `at` (at most kHalf), or null when they are not all before the end given.
    unsigned char const* bytes(unsigned long long at, size_t n) {
        if (at > _end || n > _end - at) return nullptr;
        if (at < _start || at + n > _start + _filled) {
            _buffer.resize(2 * kHalf);
            _start = at > kHalf ? at - kHalf : 0;
            auto const want =
                static_cast<size_t>(std::min<unsigned long long>(_buffer.size(), _end - _start));
            _filled = 0;
            while (_filled < want) {
                ssize_t got = ::pread(_fd, _buffer.data() + _filled, want - _filled,
                                      static_cast<off_t>(_start + _filled));
                if (got <= 0) break;
                _filled += static_cast<size_t>(got);
            }
            if (at + n > _start + _filled) return nullptr;
        }
        return _buffer.data() + (at - _start);
    }

private:
    int _fd;
    unsigned long long _end;
    std::vector<unsigned char> _buffer;
    unsigned long long _start = 0;
    size_t _filled = 0;
};

/// A part of the file read forward through a window, a byte at a time.
class ImageByteReader {
public:
    ImageByteReader(ImageWindow& window, unsigned long long at, unsigned long long end)
        : _window(window), _at(at), _end(end) {}
    bool byte(unsigned char& out) {
        unsigned char const* b = _at < _end ? _window.bytes(_at, 1) : nullptr;
        if (!b) return false;
        out = *b;
        ++_at;
        return true;
    }
    /// An xz variable-length integer: 7 bits a byte, least significant first, at most 9 bytes.
    bool number(unsigned long long& value) {
        value = 0;
        for (int shift = 0; shift < 63; shift += 7) {
            unsigned char b = 0;
            if (!byte(b)) return false;
            value |= static_cast<unsigned long long>(b & 0x7f) << shift;
            if (!(b & 0x80)) return b != 0 || shift == 0;
        }
        return false;
    }

private:
    ImageWindow& _window;
    unsigned long long _at;
    unsigned long long _end;
};

/// What the walk over an image's xz streams found.
enum class XzScan {
    Counted,  ///< the file is whole xz streams; their compressed data is counted
    NotXz,    ///< it is not (libarchive's passes then say what it is)
    Stopped,  ///< the stop hook said stop
};

/// Walks the records of the xz index in [start, end) of a stream whose blocks carry checks of
/// `checkSize` bytes, handing each block's unpadded size (header, data and check) to `record`, which
/// answers false for a record the stream cannot hold. Every field must read whole; the hook is asked
/// every 4096 records.
template <class Record>
XzScan walkXzIndex(ImageWindow& window, unsigned long long start, unsigned long long end,
                   unsigned long long checkSize, unsigned long long dataEnd,
                   FirmwareImageCheck::Stop const& stop, Record record) {
    ImageByteReader index(window, start, end);
    unsigned char indicator = 1;
    unsigned long long records = 0;
    if (!index.byte(indicator) || indicator != 0 || !index.number(records)) return XzScan::NotXz;
    for (unsigned long long i = 0; i < records; ++i) {
        if (i % 4096 == 0 && imageCheckStopped(stop)) return XzScan::Stopped;
        unsigned long long unpadded = 0;
        unsigned long long unpacked = 0;
        if (!index.number(unpadded) || !index.number(unpacked) || unpadded < 5 + checkSize ||
            unpadded > dataEnd || !record(unpadded))
            return XzScan::NotXz;
    }
    return XzScan::Counted;
}

/// The compressed data of the xz streams that end at `dataEnd`: every block's data without its
/// header and check, as each stream's footer and index give them, walking back stream by stream
/// over the zeros between them. Headers, indexes and stream padding are free to make as large as one
/// likes, so they must not raise what the image may unpack to. `compressed` is set only when the
/// file is such streams.
/// The walk back, the index and the block headers each have a window of their own: each moves one
/// way within a stream, so however small the streams and blocks are cut, the file is read a few
/// times over, a window at a time, and never a read for each field. A stream's index is walked
/// twice: once for where its blocks start, once for each block's header size there; holding its
/// records instead would take memory that grows with the image.
XzScan xzCompressedBytes(int fd, unsigned long long dataEnd, FirmwareImageCheck::Stop const& stop,
                         unsigned long long& compressed) {
    ImageWindow walk(fd, dataEnd);
    ImageWindow indexWindow(fd, dataEnd);
    ImageWindow blockWindow(fd, dataEnd);
    unsigned long long data = 0;
    unsigned long long end = dataEnd;
    while (end > 0) {
        if (imageCheckStopped(stop)) return XzScan::Stopped;
        unsigned char const* footer = end >= 24 && end % 4 == 0 ? walk.bytes(end - 12, 12) : nullptr;
        if (!footer || !isXzFooter(footer)) return XzScan::NotXz;
        unsigned char const flags[2] = {footer[8], footer[9]};
        unsigned const checkType = footer[9];
        unsigned long long const checkSize = checkType == 0 ? 0 : 4ull << ((checkType - 1) / 3);
        unsigned long long const indexSize =
            (static_cast<unsigned long long>(littleEndian32(footer + 4)) + 1) * 4;
        if (indexSize > end - 24) return XzScan::NotXz;
        unsigned long long const indexStart = end - 12 - indexSize;
        // The blocks lie before the index, padded to fours, with the stream's header before them.
        unsigned long long blocksSize = 0;
        XzScan scan = walkXzIndex(indexWindow, indexStart, end - 12, checkSize, dataEnd, stop,
                                  [&blocksSize, indexStart](unsigned long long unpadded) {
                                      blocksSize += (unpadded + 3) & ~3ull;
                                      return blocksSize <= indexStart;
                                  });
        if (scan != XzScan::Counted) return scan;
        if (blocksSize + 12 > indexStart) return XzScan::NotXz;
        unsigned long long const streamStart = indexStart - blocksSize - 12;
        unsigned char const* header = walk.bytes(streamStart, 12);
        if (!header || !std::equal(header, header + 6, kXzMagic) || header[6] != flags[0] ||
            header[7] != flags[1])
            return XzScan::NotXz;
        // Each block's header size is its first byte's.
        unsigned long long block = streamStart + 12;
        scan = walkXzIndex(
            indexWindow, indexStart, end - 12, checkSize, dataEnd, stop, [&](unsigned long long unpadded) {
                unsigned char const* sizeByte = blockWindow.bytes(block, 1);
                if (!sizeByte || *sizeByte == 0) return false;
                unsigned long long const headerSize = (static_cast<unsigned long long>(*sizeByte) + 1) * 4;
                if (headerSize + checkSize > unpadded) return false;
                data += unpadded - headerSize - checkSize;
                block += (unpadded + 3) & ~3ull;
                return true;
            });
        if (scan != XzScan::Counted) return scan;
        // Stream padding before this stream: zeros, in fours, back to the previous stream's footer.
        end = streamStart;
        while (end > 0) {
            if (imageCheckStopped(stop)) return XzScan::Stopped;
            auto const n = static_cast<size_t>(std::min<unsigned long long>(end, ImageWindow::kHalf));
            unsigned char const* zeros = walk.bytes(end - n, n);
            if (!zeros) return XzScan::NotXz;
            size_t kept = n;
            while (kept > 0 && zeros[kept - 1] == 0) --kept;
            end -= n - kept;
            if (kept > 0) break;
        }
        if ((streamStart - end) % 4 != 0) return XzScan::NotXz;
    }
    compressed = data;
    return XzScan::Counted;
}

/// What the first pass learns for the second.
struct ImageTarFacts {
    unsigned long long dataEnd = 0;  ///< the file's size without the zeros at its end
    unsigned long long stream = 0;   ///< the length of the compressed stream alone (or the data)
    unsigned long long cap = 0;      ///< what the image may unpack to
    unsigned long long tarEnd = 0;   ///< where the archive ends in the unpacked stream
};

/// Walks the tar archive through: every header (libarchive checks each one's checksum), every
/// member's data with its padding, and the two zero blocks that end an archive, which libarchive
/// itself does not insist on.
std::string readImageTar(int fd, unsigned long long size, FirmwareImageCheck::Stop const& stop,
                         ImageTarFacts& facts) {
    unsigned long long const dataEnd = facts.dataEnd;
    ImageArchivePass pass(true, stop);
    if (!pass.get()) return "the archive library failed";
    if (!pass.open(fd)) {
        if (pass.stopped()) return FirmwareImageCheck::kStoppedText;
        std::string why = pass.error();
        if (why != "Unrecognized archive format") return imageDamagedOrTrailed(pass, fd, dataEnd, stop);
        // A compression libarchive recognised stays in its list: then only what it holds is no tar.
        return archive_filter_count(pass.get()) > 1 ? "what it holds is not a tar archive"
                                                    : "it is neither a tar archive nor a compressed one";
    }
    // A plain tar unpacks to itself; only a compressed one can be a bomb.
    unsigned long long cap = FirmwareImageCheck::unpackedCap(facts.stream);
    if (pass.compression() == ARCHIVE_FILTER_NONE) cap = std::max(cap, size);
    facts.cap = cap;
    archive_entry* entry = nullptr;
    unsigned long long members = 0;
    unsigned long long regularFiles = 0;
    unsigned long long declared = 0;
    unsigned long long lastDataEnd = 0;
    for (;;) {
        if (pass.stopAsked()) return FirmwareImageCheck::kStoppedText;
        int result = archive_read_next_header(pass.get(), &entry);
        if (result == ARCHIVE_EOF) break;
        if (result != ARCHIVE_OK) return imageDamagedOrTrailed(pass, fd, dataEnd, stop);
        ++members;
        if (archive_entry_filetype(entry) == AE_IFREG) ++regularFiles;
        // What a header declares is what the unit will write out, holes of a sparse member included,
        // however few data blocks the archive holds.
        if (archive_entry_size_is_set(entry)) {
            la_int64_t memberSize = archive_entry_size(entry);
            if (memberSize < 0) return imageDamaged("a member declares a negative size");
            declared += static_cast<unsigned long long>(memberSize);
            if (declared > cap) return imageUnpacksTooFar(cap);
        }
        void const* block = nullptr;
        size_t blockSize = 0;
        la_int64_t offset = 0;
        while ((result = archive_read_data_block(pass.get(), &block, &blockSize, &offset)) == ARCHIVE_OK) {
            if (pass.unpacked() > cap) return imageUnpacksTooFar(cap);
            if (pass.stopAsked()) return FirmwareImageCheck::kStoppedText;
        }
        if (result != ARCHIVE_EOF) return imageDamagedOrTrailed(pass, fd, dataEnd, stop);
        if (pass.unpacked() > cap) return imageUnpacksTooFar(cap);
        lastDataEnd = pass.unpacked();
    }
    // A folder or a link alone gives the unit nothing to install.
    if (members == 0 || regularFiles == 0) return "it holds no files";
    facts.tarEnd = pass.unpacked();
    if (facts.tarEnd < lastDataEnd + 2 * kImageTarBlock)
        return "it is cut short: the end of the archive is missing";
    return {};
}

/// Reads the whole stream through as libarchive unpacks it, so every compressed stream is read to
/// its own end. Nothing but zeros may follow the compressed data in the file, nor the archive's end
/// in the unpacked stream. A gzip stream's own checksum and length, which libarchive reads past
/// without comparing, are compared here (the image is one gzip member, as gzip writes it).
std::string readImageStream(int fd, ImageTarFacts const& facts, FirmwareImageCheck::Stop const& stop) {
    ImageArchivePass pass(false, stop);
    archive_entry* entry = nullptr;
    if (!pass.open(fd) || archive_read_next_header(pass.get(), &entry) != ARCHIVE_OK) {
        return imageDamagedOrTrailed(pass, fd, facts.dataEnd, stop);
    }
    // The file itself is one layer; more than one compression over it is no image anybody makes.
    if (archive_filter_count(pass.get()) > 2) return "it is compressed more than once";
    std::vector<char> buffer(kImageReadBlock);
    boost::crc_32_type crc;
    unsigned long long total = 0;
    for (;;) {
        if (pass.stopAsked()) return FirmwareImageCheck::kStoppedText;
        la_ssize_t got = archive_read_data(pass.get(), buffer.data(), buffer.size());
        if (got < 0) return imageDamagedOrTrailed(pass, fd, facts.dataEnd, stop);
        if (got == 0) break;
        auto n = static_cast<size_t>(got);
        if (total + n > facts.cap) return imageUnpacksTooFar(facts.cap);
        crc.process_bytes(buffer.data(), n);
        for (size_t i = 0; i < n; ++i) {
            if (total + i >= facts.tarEnd && buffer[i] != 0)
                return "it holds data after the end of the archive";
        }
        total += n;
    }
    // Writers may pad the compressed stream to a whole block with zeros; anything else after it is
    // no part of the image.
    unsigned long long const streamEnd = pass.packed();
    off_t at = static_cast<off_t>(streamEnd);
    for (;;) {
        if (pass.stopAsked()) return FirmwareImageCheck::kStoppedText;
        ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0) return imageDamaged("cannot read the file again");
        if (got == 0) break;
        if (std::any_of(buffer.begin(), buffer.begin() + got, [](char c) { return c != 0; }))
            return "it holds data after its compressed stream";
        at += got;
    }
    if (pass.compression() == ARCHIVE_FILTER_GZIP) {
        // The trailer: the CRC-32 and the length (modulo 2^32) of what was packed, little-endian.
        unsigned char trailer[8] = {};
        if (streamEnd < sizeof trailer ||
            ::pread(fd, trailer, sizeof trailer, static_cast<off_t>(streamEnd - sizeof trailer)) !=
                static_cast<ssize_t>(sizeof trailer)) {
            return imageDamaged("cannot read the gzip trailer");
        }
        if (littleEndian32(trailer) != crc.checksum() ||
            littleEndian32(trailer + 4) != static_cast<uint32_t>(total))
            return imageDamaged("the gzip checksum does not match");
    }
    return {};
}

}  // namespace

const char* const FirmwareImageCheck::kStoppedText = "the check was stopped";

unsigned long long FirmwareImageCheck::unpackedCap(unsigned long long compressedBytes) {
    unsigned long long byRatio = compressedBytes > kMaxUnpackedBytes / kUnpackRatio
                                     ? kMaxUnpackedBytes
                                     : compressedBytes * kUnpackRatio;
    return std::min(kMaxUnpackedBytes, std::max(kMinUnpackedCap, byRatio));
}

std::string FirmwareImageCheck::sizeText(unsigned long long bytes) {
    struct Unit {
        unsigned long long bytes;
        const char* name;
    };
    const Unit units[] = {{1ull << 30, " GiB"}, {1ull << 20, " MiB"}, {1ull << 10, " KiB"}};
    // A whole number of the largest unit that fits: 1536 KiB reads as 1.5 MiB.
    for (Unit const& unit : units) {
        if (bytes < unit.bytes) continue;
        if (bytes % unit.bytes == 0) return std::to_string(bytes / unit.bytes) + unit.name;
        break;
    }
    for (Unit const& unit : units) {
        if (unit.bytes < (1ull << 20) || bytes < unit.bytes) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f%s", double(bytes) / double(unit.bytes), unit.name);
        return text;
    }
    return std::to_string(bytes) + " bytes";
}

std::string FirmwareImageCheck::problem(int fd, unsigned long long maxBytes, Stop const& stop) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return "it is no regular file";
    auto size = static_cast<unsigned long long>(info.st_size);
    if (size == 0) return "the file is empty";
    if (size > maxBytes) return "the file is larger than " + sizeText(maxBytes);
    // A bomb must not take time or memory without bound: what it unpacks to is capped.
    unsigned long long dataEnd = 0;
    if (!imageDataEnd(fd, size, stop, dataEnd)) return kStoppedText;
    ImageTarFacts facts;
    facts.dataEnd = dataEnd;
    facts.stream = dataEnd;
    std::string found = readGzipMember(fd, dataEnd, stop, facts.stream);
    // Every pass returns as soon as the hook says stop, so the hook is never asked again after it.
    if (found.empty() && imageIsXz(fd) &&
        xzCompressedBytes(fd, dataEnd, stop, facts.stream) == XzScan::Stopped)
        found = kStoppedText;
    if (found.empty()) found = readImageTar(fd, size, stop, facts);
    if (found.empty()) found = readImageStream(fd, facts, stop);
    ::lseek(fd, 0, SEEK_SET);
    return found;
}

std::string FirmwareImageCheck::problemAt(std::string const& path, unsigned long long maxBytes,
                                          Stop const& stop) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::string reason = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return "cannot read " + path + ": " + reason;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return "cannot read " + path + ": it is no regular file";
    }
    std::string found = problem(fd, maxBytes, stop);
    ::close(fd);
    return found;
}
