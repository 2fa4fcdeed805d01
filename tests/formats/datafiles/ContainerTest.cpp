/*
 * Exercises the checked container that WizardInfo writes with checksumFile and verifies with
 * checkData. A stored file is a flag byte, a big-endian CRC-32 in bytes 1 to 4, then the payload,
 * and the CRC also takes in the file's name, so a renamed file fails. checkData works in place on
 * the caller's buffer: with flag 1 it descrambles the payload, and it reports through offset how
 * far it read. The round-trip test therefore gives each check its own copy and finds the payload
 * from offset onward.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/datafiles/WizardInfo.h"

namespace fs = std::filesystem;

namespace {
std::vector<unsigned char> bytesOf(std::string const& s) { return {s.begin(), s.end()}; }

std::string readAll(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TempDir {
public:
    TempDir() {
        // The process id keeps test programs that run at the same time apart, and the counter
        // keeps folders within one process apart: the first two objects end in 0 and 1.
        path_ = fs::temp_directory_path() / ("rz4-container-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path const& path() const { return path_; }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

void writeFile(fs::path const& p, std::string const& content) {
    std::ofstream out(p, std::ios::binary);
    out << content;
}
}  // namespace

TEST(DataFileContainer, HeaderOnlyFileHoldsTheCrcOfTheNameAlone) {
    // CRC-32("123456789") = 0xCBF43926: a file named by those digits with no payload checks out.
    std::vector<unsigned char> file = {0, 0xCB, 0xF4, 0x39, 0x26};
    WizardInfo info;
    unsigned int offset = 99;
    EXPECT_TRUE(info.checkData(file.data(), 5, offset, "123456789"));
    EXPECT_EQ(offset, 5u);
    // Flips the lowest bit of the stored CRC, 0x26 to 0x27, so a single wrong bit has to fail the
    // check.
    file[4] ^= 1;
    EXPECT_FALSE(info.checkData(file.data(), 5, offset, "123456789"));
    EXPECT_EQ(offset, 5u);
}

TEST(DataFileContainer, ShortFilesFailWithTheOffsetReachedSoFar) {
    WizardInfo info;
    unsigned char data[4] = {1, 2, 3, 4};
    unsigned int offset = 99;
    EXPECT_FALSE(info.checkData(data, 0, offset, "x"));
    EXPECT_EQ(offset, 0u);
    // One to four bytes hold the flag but not the whole CRC, so the offset stops at 1, just after
    // the flag.
    for (unsigned length = 1; length <= 4; ++length) {
        EXPECT_FALSE(info.checkData(data, length, offset, "x")) << length;
        EXPECT_EQ(offset, 1u) << length;
    }
}

TEST(DataFileContainer, KeystreamFromOneStartsWithTheKnownBytesAndZeroCrcScramblesNothing) {
    // Flag 1 with stored CRC 1 over a zero payload: descrambling leaves the keystream itself.
    std::vector<unsigned char> file = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    WizardInfo info;
    unsigned int offset = 0;
    // The stored 1 is not the real CRC, so the check fails, yet the payload has been rewritten in
    // place by then.
    EXPECT_FALSE(info.checkData(file.data(), static_cast<unsigned>(file.size()), offset, "n"));
    std::vector<unsigned char> expected = {0x01, 0x09, 0x41, 0x6C, 0xC3, 0x02};
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 5, file.end()), expected);

    std::vector<unsigned char> zero = {1, 0, 0, 0, 0, 'a', 'b'};
    info.checkData(zero.data(), static_cast<unsigned>(zero.size()), offset, "n");
    EXPECT_EQ(zero[5], 'a');
    EXPECT_EQ(zero[6], 'b');
}

TEST(DataFileContainer, FlagOtherThanOneLeavesThePayloadAsStored) {
    std::vector<unsigned char> file = {2, 0, 0, 0, 1, 'x', 'y'};
    WizardInfo info;
    unsigned int offset = 0;
    info.checkData(file.data(), static_cast<unsigned>(file.size()), offset, "n");
    EXPECT_EQ(file[5], 'x');
    EXPECT_EQ(file[6], 'y');
}

TEST(DataFileContainer, WriterAndReaderRoundTripScrambledOrNotAndBindTheName) {
    TempDir dir;
    const std::string payload = "<SpeakerTuning Brand='NRV'/>\n\x01\xff";
    writeFile(dir.path() / "source.xml", payload);
    const std::string name = "NRV_X_M1_2013_01_02_03_04.zmt";
    for (bool scramble : {false, true}) {
        fs::path dest = dir.path() / name;
        WizardInfo info;
        ASSERT_TRUE(info.checksumFile((dir.path() / "source.xml").string(), dest.string(), name, scramble));
        std::string stored = readAll(dest);
        ASSERT_EQ(stored.size(), payload.size() + 5);
        EXPECT_EQ(stored[0], scramble ? 1 : 0);
        // Stored and original payload must be equal exactly when scrambling is off.
        EXPECT_EQ(stored.substr(5) == payload, !scramble) << scramble;

        auto bytes = bytesOf(stored);
        unsigned int offset = 0;
        EXPECT_TRUE(info.checkData(bytes.data(), static_cast<unsigned>(bytes.size()), offset, name)) << scramble;
        EXPECT_EQ(std::string(bytes.begin() + offset, bytes.end()), payload);

        // Starts again from the stored bytes, because the check above has descrambled its own
        // copy; reusing that copy could fail for a reason other than the name.
        auto renamed = bytesOf(stored);
        EXPECT_FALSE(info.checkData(renamed.data(), static_cast<unsigned>(renamed.size()), offset,
                                    "NRV_X_M2_2013_01_02_03_04.zmt"));
    }
}

TEST(DataFileContainer, WriterFailsOnMissingSourceOrUnwritableDestination) {
    TempDir dir;
    WizardInfo info;
    EXPECT_FALSE(info.checksumFile((dir.path() / "missing").string(), (dir.path() / "out").string(), "out", false));
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
    writeFile(dir.path() / "src", "abc");
    // The parent folders do not exist, and the writer is expected to fail rather than create them.
    EXPECT_FALSE(info.checksumFile((dir.path() / "src").string(), (dir.path() / "no" / "such" / "out").string(),
                                   "out", false));
}
