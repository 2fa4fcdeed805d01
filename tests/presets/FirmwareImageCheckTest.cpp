// The firmware image check on images made to cost it: what it reads of the file (the reads and the
// bytes the kernel counts for this process) grows with the image alone, however its bytes are laid
// out, and a stop ends it within a block; and a gzip header's own checksum is held to what gzip and
// zlib hold it to.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <boost/crc.hpp>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "presets/FirmwareImageCheck.h"
#include "tests/presets/ImageMaking.h"
#include "tests/presets/PresetTestSupport.h"

// A namespace of its own, not an unnamed one: the unity build puts this file beside the firmware
// update's tests, whose helpers have the same names.
namespace image_check_test {

using rz4test::Bytes;
using rz4test::noise;
using rz4test::tarOf;
using rz4test::xzMagicThenYz;

/// What this process has read so far, as the kernel counts it: read and pread calls, and bytes.
struct ReadCount {
    unsigned long long calls = 0;
    unsigned long long bytes = 0;
};

ReadCount readsSoFar() {
    std::ifstream in("/proc/self/io");
    std::map<std::string, unsigned long long> fields;
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value) fields[name] = value;
    if (!fields.count("syscr:") || !fields.count("rchar:")) throw std::runtime_error("no /proc/self/io");
    return {fields["syscr:"], fields["rchar:"]};
}

ReadCount operator-(ReadCount a, ReadCount b) {
    return {a.calls - b.calls, a.bytes - b.bytes};
}

const unsigned long long kCap = 64ull << 20;
const size_t kBlock = 64 * 1024;

void putLittleEndian32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint32_t crc32Of(unsigned char const* bytes, size_t n) {
    boost::crc_32_type crc;
    crc.process_bytes(bytes, n);
    return crc.checksum();
}

/// An xz stream of no blocks (32 bytes, as `xz` writes an empty file): header, empty index, footer.
Bytes emptyXzStream() {
    Bytes out = {0xfd, '7', 'z', 'X', 'Z', 0, 0, 1};  // check type 1: CRC-32
    putLittleEndian32(out, crc32Of(out.data() + 6, 2));
    const Bytes index = {0, 0, 0, 0};  // indicator, no records, padding
    out.insert(out.end(), index.begin(), index.end());
    putLittleEndian32(out, crc32Of(index.data(), index.size()));
    Bytes footer = {1, 0, 0, 0, 0, 1};  // backward size (8 / 4 - 1), flags
    putLittleEndian32(out, crc32Of(footer.data(), footer.size()));
    out.insert(out.end(), footer.begin(), footer.end());
    out.push_back('Y');
    out.push_back('Z');
    return out;
}

/// Header fields of a gzip member, as zlib's writer puts them.
struct GzipFields {
    std::string name;
    std::string comment;
    Bytes extra;
    bool headerCrc = false;
};

/// `content` as one gzip member written by zlib with these header fields.
Bytes gzipOf(Bytes content, GzipFields fields) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    gz_header header{};
    header.os = 3;
    header.name = fields.name.empty() ? Z_NULL : reinterpret_cast<Bytef*>(fields.name.data());
    header.comment = fields.comment.empty() ? Z_NULL : reinterpret_cast<Bytef*>(fields.comment.data());
    header.extra = fields.extra.empty() ? Z_NULL : fields.extra.data();
    header.extra_len = static_cast<uInt>(fields.extra.size());
    header.hcrc = fields.headerCrc ? 1 : 0;
    deflateSetHeader(&z, &header);
    Bytes out(deflateBound(&z, static_cast<uLong>(content.size())) + fields.name.size() +
              fields.comment.size() + fields.extra.size() + 64);
    z.next_in = content.data();
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

/// How long such a header is: 10 bytes, then each field the header holds, the checksum last.
size_t headerSize(GzipFields const& fields) {
    return 10 + (fields.extra.empty() ? 0 : 2 + fields.extra.size()) +
           (fields.name.empty() ? 0 : fields.name.size() + 1) +
           (fields.comment.empty() ? 0 : fields.comment.size() + 1) + (fields.headerCrc ? 2 : 0);
}

/// What zlib says of a whole gzip member: "" when it reads through, else its message.
std::string zlibSays(Bytes bytes) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    Bytes out(1 << 20);
    z.next_in = bytes.data();
    z.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
    }
    std::string said = result == Z_STREAM_END ? "" : z.msg ? z.msg : "error";
    inflateEnd(&z);
    return said;
}

class FirmwareImageCheckTest : public ::testing::Test {
protected:
    /// Writes `bytes` as the image file and returns its path.
    std::string image(Bytes const& bytes) {
        const std::string file = _temp / "image";
        rz4test::writeBytes(file, bytes);
        return file;
    }

    rz4test::TempFolder _temp;
};

// However an image's bytes are laid out (a footer could end at every second byte, or the file is
// thousands of empty xz streams), the check reads it a block at a time, a few times over,
// and asks its stop hook at least once a block: never a read for each place a footer or a stream
// could be, and never a long read deaf to the hook.
TEST_F(FirmwareImageCheckTest, AnImageCostsReadsInProportionToItsSizeAndTheHookIsAskedEveryBlock) {
    const size_t size = 2u << 20;
    const Bytes empty = emptyXzStream();
    Bytes streams;
    streams.reserve(size + 32768);
    while (streams.size() < size) streams.insert(streams.end(), empty.begin(), empty.end());
    const Bytes tail = tarOf({{"rootfs.img", noise(20000, 1)}}, "xz");
    streams.insert(streams.end(), tail.begin(), tail.end());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"xz magic then YZ", xzMagicThenYz(size)},
        {"empty xz streams before a tar.xz", streams},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = image(c.bytes);
        unsigned long long asked = 0;
        const ReadCount before = readsSoFar();
        const std::string problem = FirmwareImageCheck::problemAt(file, kCap, [&asked] {
            ++asked;
            return false;
        });
        const ReadCount used = readsSoFar() - before;
        std::printf("%s: %s; %llu reads, %llu bytes read, the hook asked %llu times\n", c.name,
                    problem.c_str(), used.calls, used.bytes, asked);
        const unsigned long long blocks = c.bytes.size() / kBlock;
        EXPECT_LE(used.calls, 8 * blocks + 64) << "a read for each place a footer or stream could be";
        EXPECT_LE(used.bytes, 8 * c.bytes.size());
        EXPECT_GE(asked, blocks) << "the hook is asked as the file is read, at every block";
    }
}

// A stop in the middle of the scan for data after an xz stream (the check's longest pass over the
// "YZ" image) ends the check at once: the hook is not asked again, and at most a block more is read.
TEST_F(FirmwareImageCheckTest, AStopDuringTheScanOfAnXzImageEndsTheCheckWithinABlock) {
    const std::string file = image(xzMagicThenYz(2u << 20));
    unsigned long long asked = 0;
    FirmwareImageCheck::problemAt(file, kCap, [&asked] {
        ++asked;
        return false;
    });
    ASSERT_GT(asked, 8u);
    for (unsigned long long stopAt : {asked / 2, asked - 1}) {
        SCOPED_TRACE(stopAt);
        unsigned long long calls = 0;
        ReadCount atStop;
        const std::string problem = FirmwareImageCheck::problemAt(file, kCap, [&] {
            if (++calls < stopAt) return false;
            atStop = readsSoFar();
            return true;
        });
        const ReadCount after = readsSoFar() - atStop;
        EXPECT_EQ(problem, FirmwareImageCheck::kStoppedText);
        EXPECT_EQ(calls, stopAt) << "the hook was asked again after it said stop";
        EXPECT_LE(after.bytes, kBlock + 64) << "the check read on after it was told to stop";
    }
}

// libarchive may read far for one call of ours: thousands of empty bzip2 streams (as `bzip2` writes
// an empty file) come before the first byte of the archive. A stop asked while it reads them ends the
// check within a block: the hook is asked at every block libarchive reads (its reads are the only
// ones that move the file's offset), not only when libarchive hands something back.
TEST_F(FirmwareImageCheckTest, AStopWhileLibarchiveReadsEndsTheCheckWithinABlock) {
    const Bytes empty = {'B', 'Z', 'h', '1', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0};
    Bytes bytes;
    bytes.reserve((1u << 20) + 32768);
    while (bytes.size() < (1u << 20)) bytes.insert(bytes.end(), empty.begin(), empty.end());
    const Bytes tail = tarOf({{"rootfs.img", noise(20000, 3)}}, "bzip2");
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const std::string file = image(bytes);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const off_t stopFrom = 3 * kBlock;
    off_t offsetAtStop = -1;
    unsigned long long askedAfter = 0;
    ReadCount atStop;
    const std::string problem = FirmwareImageCheck::problem(fd, kCap, [&] {
        if (offsetAtStop >= 0) return ++askedAfter, true;
        const off_t offset = ::lseek(fd, 0, SEEK_CUR);
        if (offset < stopFrom) return false;
        offsetAtStop = offset;
        atStop = readsSoFar();
        return true;
    });
    const ReadCount after = readsSoFar() - atStop;
    ::close(fd);
    EXPECT_EQ(problem, FirmwareImageCheck::kStoppedText);
    EXPECT_LE(offsetAtStop, stopFrom + static_cast<off_t>(kBlock)) << "libarchive read on deaf to the hook";
    EXPECT_EQ(askedAfter, 0u) << "the hook was asked again after it said stop";
    EXPECT_LE(after.bytes, kBlock + 64) << "the check read on after it was told to stop";
}

// A gzip header that says it carries its checksum (FHCRC) is taken only when the checksum is the
// header's (the low 16 bits of its CRC-32), whatever other fields the header holds, as gzip and zlib
// refuse it otherwise.
TEST_F(FirmwareImageCheckTest, AGzipHeaderChecksumIsTakenOnlyWhenItMatchesTheHeader) {
    const Bytes tar = tarOf({{"rootfs.img", noise(20000, 2)}}, "none");
    const std::string mismatch = "it is damaged: the gzip header checksum does not match";
    struct Case {
        const char* name;
        GzipFields fields;
        bool spoil;           ///< flip a bit of the header checksum
        std::string problem;  ///< the check's answer
    };
    const Case cases[] = {
        {"no fields", {"", "", {}, true}, false, ""},
        {"a name", {"rootfs.tar", "", {}, true}, false, ""},
        {"a name, a comment and an extra field",
         {"rootfs.tar", "built tonight", Bytes{'R', 'Z', 2, 0, 1, 2}, true},
         false,
         ""},
        {"a long comment", {"", std::string(60000, 'c'), {}, true}, false, ""},
        {"no fields, spoilt", {"", "", {}, true}, true, mismatch},
        {"a name, spoilt", {"rootfs.tar", "", {}, true}, true, mismatch},
        {"a name, a comment and an extra field, spoilt",
         {"rootfs.tar", "built tonight", Bytes{'R', 'Z', 2, 0, 1, 2}, true},
         true,
         mismatch},
        {"a long comment, spoilt", {"", std::string(60000, 'c'), {}, true}, true, mismatch},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes gzip = gzipOf(tar, c.fields);
        ASSERT_TRUE(gzip[3] & 0x02) << "zlib wrote no header checksum";
        if (c.spoil) {
            gzip[headerSize(c.fields) - 2] ^= 0x01;
            EXPECT_EQ(zlibSays(gzip), "header crc mismatch") << "zlib takes it: no fixture";
        } else {
            EXPECT_EQ(zlibSays(gzip), "");
        }
        EXPECT_EQ(FirmwareImageCheck::problemAt(image(gzip), kCap), c.problem);
    }
    // A header cut inside its checksum.
    Bytes cut = gzipOf(tar, {"rootfs.tar", "", {}, true});
    cut.resize(headerSize({"rootfs.tar", "", {}, true}) - 1);
    EXPECT_EQ(FirmwareImageCheck::problemAt(image(cut), kCap), "it is damaged: its gzip header is cut short");
}

}  // namespace image_check_test
