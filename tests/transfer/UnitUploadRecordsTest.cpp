// The records of uploads to temporary names on a unit: a record a live upload holds, in this
// process or another, is never a leftover; one whose holder let go or was killed is, once, for its
// own unit only; a damaged or hostile record never names anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/support/TempDir.h"
#include "tests/transfer/UnitPeerLog.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitNotices.h"
#include "transfer/UnitUpload.h"
#include "transfer/UnitUploadRecords.h"

namespace {

namespace fs = std::filesystem;
using Record = UnitUploadRecords::Record;

const char* const kHost = "127.0.0.61";
const long kPort = 2121;

class UnitUploadRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { UnitUploadRecords::setFolder(dir.path()); }
    void TearDown() override {
        UnitUploadRecords::setFolder("");
        UnitUploadRecords::setPlaces({});
    }

    /// The names of the folder's entries.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    /// The temporary names of host:port's leftovers, their records dropped again.
    static std::set<std::string> leftoverNames(std::string const& host = kHost, long port = kPort) {
        std::set<std::string> names;
        for (auto const& record : UnitUploadRecords::leftovers(host, port)) names.insert(record->name());
        return names;
    }
    static std::string read(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(std::string const& path, std::string const& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    testsupport::TempDir dir;
};

TEST(UnitUploadRecordsNames, OnlyTheUploadPrefixWithSixteenLowercaseHexDigitsIsATemporaryName) {
    std::string const made = UnitUploadRecords::newTemporaryName();
    EXPECT_TRUE(UnitUploadRecords::isTemporaryName(made)) << made;
    EXPECT_NE(UnitUploadRecords::newTemporaryName(), made);
    struct Case {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {".rz4-upload-0123456789abcdef", true},
        {".rz4-upload-0123456789ABCDEF", false},
        {".rz4-upload-0123456789abcde", false},
        {".rz4-upload-0123456789abcdef0", false},
        {".rz4-upload-0123456789abcdeg", false},
        {".rz4-0123456789abcdef", false},
        {"Club Night", false},
        {"../.rz4-upload-0123456789abcdef", false},
        {"", false},
    };
    for (Case const& c : cases) EXPECT_EQ(UnitUploadRecords::isTemporaryName(c.name), c.temporary) << c.name;
}

TEST(UnitUploadRecordsNames, ARecordNamesATemporaryNameOrAPlainFileNameOfTheTargetsOwn) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {".rz4-upload-0123456789abcdef", true},
        {"Preset_7.preset", true},
        {"updRZ4Tar", true},
        {"Club Night", true},
        {"", false},
        {".", false},
        {"..", false},
        {".rz4-upload-0123456789ABCDEF", false},
        {".hidden", false},
        {"Presets/Preset_7.preset", false},
        {"Preset\n7", false},
        {"Preset\x7f", false},
        {std::string("Pre\0set", 7), false},
        {std::string(256, 'p'), false},
    };
    for (Case const& c : cases) EXPECT_EQ(UnitUploadRecords::isRecordName(c.name), c.valid) << c.name;
}

UnitUploadRecords::Proof bytesOf(std::string const& sent) {
    return UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(sent.data()), sent.size());
}

/// The bytes sent as a record keeps them, read where openSource() finds them; "" when it proves
/// nothing.
std::string keptBytes(Record const& record) {
    int const source = record.openSource();
    if (source < 0) return "";
    std::string bytes(static_cast<size_t>(record.wholeSize()), '\0');
    ssize_t const n = ::pread(source, bytes.data(), bytes.size(), record.proof().sourceOffset);
    ::close(source);
    return n == static_cast<ssize_t>(bytes.size()) ? bytes : "";
}

// A record of an upload under the target's own name keeps what a comparison of every byte needs:
// the bytes sent, or the local file with the digest of what was sent from it. A record with
// nothing to compare with is never written; a local file changed since proves nothing.
TEST_F(UnitUploadRecordsTest, ARecordUnderTheTargetsOwnNameKeepsWhatEveryByteIsComparedWith) {
    std::string const sent = unitpeer::noise(5000, 1);
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "", "Preset_7.preset", 0), nullptr) << "nothing to cut";
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "presets/", "Preset_7.preset", 5000), nullptr)
        << "nothing to compare with";
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "presets/", "Preset_7.preset", 5001, bytesOf(sent)),
              nullptr)
        << "bytes of another size";
    std::unique_ptr<Record> upload =
        UnitUploadRecords::begin(kHost, kPort, "presets/", "Preset_7.preset", 5000, bytesOf(sent));
    ASSERT_NE(upload, nullptr);
    EXPECT_FALSE(upload->temporary());
    EXPECT_EQ(upload->cutSize(), -1);
    EXPECT_FALSE(upload->setCutSize(5000)) << "a whole file is no cut one";
    ASSERT_TRUE(upload->setCutSize(400));
    EXPECT_EQ(upload->countStart(), 1);
    upload.reset();
    std::vector<std::unique_ptr<Record>> taken = UnitUploadRecords::leftovers(kHost, kPort);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->wholeSize(), 5000);
    EXPECT_EQ(taken[0]->cutSize(), 400) << "the cut size lasts past the process";
    EXPECT_EQ(taken[0]->starts(), 1) << "so does the count of starts";
    EXPECT_TRUE(taken[0]->proof().bytes.empty()) << "a start reads no bytes sent";
    EXPECT_EQ(keptBytes(*taken[0]), sent) << "they are read when a comparison asks";
    taken.clear();
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_LE(fs::file_size(dir.file(*entries().begin())), 4096u + sent.size()) << "kept as they are";

    // An image: its local file and the digest of what was sent from it, from where sending began.
    std::string const image = "head" + unitpeer::noise(UnitUploadRecords::kKeptBytes + 1000, 3);
    write(dir.file("image"), image);
    int const descriptor = ::open(dir.file("image").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    long long const size = static_cast<long long>(image.size()) - 4;
    EXPECT_TRUE(UnitUploadRecords::proofOfFile(descriptor, 4, size - 1).sourcePath.empty())
        << "a file that goes on past what was sent is not what was sent";
    UnitUploadRecords::Proof const proof = UnitUploadRecords::proofOfFile(descriptor, 4, size);
    ::close(descriptor);
    EXPECT_EQ(proof.sourcePath, dir.file("image"));
    EXPECT_EQ(proof.sourceOffset, 4);
    EXPECT_EQ(
        UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(image.data()), image.size())
            .bytes,
        "")
        << "more than a record keeps";
    std::unique_ptr<Record> large = UnitUploadRecords::begin(kHost, kPort, "", "updRZ4Tar", size, proof);
    ASSERT_NE(large, nullptr);
    int const source = large->openSource();
    EXPECT_GE(source, 0) << "the local file still holds what was sent";
    if (source >= 0) ::close(source);
    std::string changed = image;
    changed[image.size() / 2] ^= 1;
    write(dir.file("image"), changed);
    EXPECT_EQ(large->openSource(), -1) << "a local file changed since proves nothing";
    fs::remove(dir.file("image"));
    EXPECT_EQ(large->openSource(), -1) << "nor does one that is gone";
}

// A record of an earlier form loads without a proof: a name of the target's own it names is never
// taken for ours, and a temporary name, ours whatever it holds, still goes.
TEST_F(UnitUploadRecordsTest, ARecordOfAnEarlierFormLoadsWithoutAProof) {
    std::string const temporary = UnitUploadRecords::newTemporaryName();
    std::string const host = "host=" + std::string(kHost) + "\nport=" + std::to_string(kPort) + "\n";
    write(dir.file("upload-00000000000000a1"),
          "rz4control unit upload 3\n" + host +
              "folder=presets/\nname=Preset_5.preset\nwhole=52\ncut=-1\n"
              "heads=00000001,00000002,00000003,00000004,00000005,00000006\n");
    write(dir.file("upload-00000000000000a2"),
          "rz4control unit upload 2\n" + host + "folder=presets/\nname=Preset_6.preset\nwhole=52\ncut=20\n");
    write(dir.file("upload-00000000000000a3"),
          "rz4control unit upload 1\n" + host + "folder=presets/\nname=" + temporary + "\n");
    std::map<std::string, bool> proven;
    for (auto const& record : UnitUploadRecords::leftovers(kHost, kPort))
        proven[record->name()] = !record->proof().bytes.empty() || !record->proof().sourcePath.empty();
    EXPECT_EQ(proven, (std::map<std::string, bool>{
                          {"Preset_5.preset", false}, {"Preset_6.preset", false}, {temporary, false}}));
}

// Once the application has said where it uploads, a record names only those places: its folders,
// the names it writes there, the sizes it sends. A planted record naming anything else is dropped.
TEST_F(UnitUploadRecordsTest, ARecordNamesOnlyAPlaceTheApplicationUploadsTo) {
    auto proofFor = [&](long long whole) {
        UnitUploadRecords::Proof proof;
        if (whole <= 0) return proof;
        if (whole <= static_cast<long long>(UnitUploadRecords::kKeptBytes)) {
            proof.bytes = std::string(static_cast<size_t>(whole), 'p');
        } else {
            proof.sourcePath = "/var/cache/rz4/image";
            proof.sourceDigest = std::string(40, 'a');
        }
        return proof;
    };
    struct Case {
        const char* what;
        std::string folder;
        std::string name;
        long long whole;
        bool named;
    };
    std::string const temporary = UnitUploadRecords::newTemporaryName();
    const Case cases[] = {
        {"a preset", "presets/", "Preset_7.preset", 70000, true},
        {"a temporary among presets", "presets/", temporary, -1, true},
        {"the image", "", "updRZ4Tar", 4000000, true},
        {"a file of the system", "etc/", "passwd", 1000, false},
        {"a preset larger than any sent", "presets/", "Preset_8.preset", 999999999, false},
        {"a slot there is not", "presets/", "Preset_101.preset", 1000, false},
        {"another name among presets", "presets/", "notes.txt", 1000, false},
        {"another name in the first folder", "", "Preset_7.preset", 1000, false},
    };
    for (Case const& c : cases)
        ASSERT_NE(UnitUploadRecords::begin(kHost, kPort, c.folder, c.name, c.whole, proofFor(c.whole)),
                  nullptr)
            << c.what << ": written while no places are set";
    auto preset = [](std::string const& name) {
        for (int slot = 1; slot <= 100; ++slot)
            if (name == "Preset_" + std::to_string(slot) + ".preset") return true;
        return false;
    };
    UnitUploadRecords::setPlaces(
        {{"presets/", preset, 100000},
         {"", [](std::string const& name) { return name == "updRZ4Tar"; }, 256u << 20}});
    std::set<std::string> named;
    for (auto const& record : UnitUploadRecords::leftovers(kHost, kPort))
        named.insert(record->unitFolder() + record->name());
    EXPECT_EQ(entries().size(), 3u) << "the records naming anything else are gone";
    for (Case const& c : cases) {
        EXPECT_EQ(named.count(c.folder + c.name) == 1, c.named) << c.what;
        EXPECT_EQ(
            UnitUploadRecords::begin(kHost, kPort, c.folder, c.name, c.whole, proofFor(c.whole)) != nullptr,
            c.named)
            << c.what;
    }
}

TEST(UnitUploadRecordsNames, AUnitFolderIsEmptyOrEndsInASlashAndNeverClimbsOrBreaksALine) {
    struct Case {
        std::string folder;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"Presets/", true},
        {"update/", true},
        {"/update/", false},
        {"/", false},
        {"a..b/", true},
        {"Presets", false},
        {"../", false},
        {"Presets/../", false},
        {"./", false},
        {"Pre\nsets/", false},
        {"Pre\rsets/", false},
        {std::string("Pre\0sets/", 9), false},
    };
    for (Case const& c : cases) EXPECT_EQ(UnitUploadRecords::isUnitFolder(c.folder), c.valid) << c.folder;
}

TEST(UnitUploadRecordsNames, WithoutAFolderNothingIsKept) {
    UnitUploadRecords::setFolder("");
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "", UnitUploadRecords::newTemporaryName(), -1), nullptr);
    EXPECT_TRUE(UnitUploadRecords::leftovers(kHost, kPort).empty());
}

// The whole life of one record in one process: held, it is no leftover (the sweep's own descriptor
// conflicts with the upload's); released, it is one, with what begin() was told; taken by one sweep,
// no other sweep gets it; gone, nothing is left in the folder.
TEST_F(UnitUploadRecordsTest, ARecordIsALeftoverOnlyWhileNobodyHoldsItAndGoneRemovesIt) {
    std::string const name = UnitUploadRecords::newTemporaryName();
    std::unique_ptr<Record> upload = UnitUploadRecords::begin(kHost, kPort, "Presets/", name, -1);
    ASSERT_NE(upload, nullptr);
    std::set<std::string> const files = entries();
    ASSERT_EQ(files.size(), 1u) << "no temporary file of the record's writing is left";
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(*files.begin()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(leftoverNames().empty());

    upload.reset();
    std::vector<std::unique_ptr<Record>> taken = UnitUploadRecords::leftovers(kHost, kPort);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->host(), kHost);
    EXPECT_EQ(taken[0]->port(), kPort);
    EXPECT_EQ(taken[0]->unitFolder(), "Presets/");
    EXPECT_EQ(taken[0]->name(), name);
    EXPECT_TRUE(leftoverNames().empty()) << "a leftover one sweep holds is not another's";

    taken.clear();
    EXPECT_EQ(leftoverNames(), std::set<std::string>{name}) << "a sweep that let go leaves it for the next";

    taken = UnitUploadRecords::leftovers(kHost, kPort);
    ASSERT_EQ(taken.size(), 1u);
    taken[0]->gone();
    taken.clear();
    EXPECT_TRUE(leftoverNames().empty());
    EXPECT_TRUE(entries().empty());

    upload = UnitUploadRecords::begin(kHost, kPort, "", UnitUploadRecords::newTemporaryName(), -1);
    ASSERT_NE(upload, nullptr);
    upload->gone();
    upload.reset();
    EXPECT_TRUE(entries().empty()) << "an upload that ended well leaves no record";
}

TEST_F(UnitUploadRecordsTest, OnlyTheRecordsOfTheUnitAskedForAreLeftovers) {
    std::string const own = UnitUploadRecords::newTemporaryName();
    ASSERT_NE(UnitUploadRecords::begin(kHost, kPort, "", own, -1), nullptr);
    ASSERT_NE(UnitUploadRecords::begin(kHost, 21, "", UnitUploadRecords::newTemporaryName(), -1), nullptr);
    ASSERT_NE(UnitUploadRecords::begin("127.0.0.62", kPort, "", UnitUploadRecords::newTemporaryName(), -1),
              nullptr);
    EXPECT_EQ(leftoverNames(), std::set<std::string>{own});
    EXPECT_EQ(leftoverNames(kHost, 21).size(), 1u);
    EXPECT_EQ(leftoverNames("127.0.0.62", kPort).size(), 1u);
    EXPECT_TRUE(leftoverNames("127.0.0.6", kPort).empty());
}

// Another copy of the application sharing the folder: its upload in flight is never a leftover,
// and once it is killed (nothing of it runs any more) its record is.
TEST_F(UnitUploadRecordsTest, AnotherProcesssUploadIsNoLeftoverUntilThatProcessIsKilled) {
    std::string const name = UnitUploadRecords::newTemporaryName();
    // `ready` says the child holds its record; `hold` keeps it holding until it is killed, or ends
    // it when this process goes first.
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        std::unique_ptr<Record> upload = UnitUploadRecords::begin(kHost, kPort, "update/", name, -1);
        char said = upload ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1) ::_exit(1);
        while (::read(hold[0], &said, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(said, 'y');
    EXPECT_TRUE(leftoverNames().empty()) << "the other copy still uploads";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(hold[1]);
    std::vector<std::unique_ptr<Record>> taken = UnitUploadRecords::leftovers(kHost, kPort);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->unitFolder(), "update/");
    EXPECT_EQ(taken[0]->name(), name);
}

// Sweeps on several threads at once share the leftovers out: each goes to exactly one of them.
TEST_F(UnitUploadRecordsTest, SweepsRunningAtOnceTakeEachLeftoverOnce) {
    std::set<std::string> made;
    for (int i = 0; i < 24; ++i) {
        std::string const name = UnitUploadRecords::newTemporaryName();
        ASSERT_NE(UnitUploadRecords::begin(kHost, kPort, "", name, -1), nullptr);
        made.insert(name);
    }
    std::vector<std::vector<std::unique_ptr<Record>>> taken(4);
    std::vector<std::thread> sweeps;
    for (auto& share : taken)
        sweeps.emplace_back([&share] { share = UnitUploadRecords::leftovers(kHost, kPort); });
    for (auto& sweep : sweeps) sweep.join();
    std::multiset<std::string> names;
    for (auto const& share : taken)
        for (auto const& record : share) names.insert(record->name());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), made);
    EXPECT_EQ(names.size(), made.size());
}

// Records are read as untrusted. Each hostile or damaged variant of a genuine record lies in the
// folder beside one sound leftover. None comes back as it reads: a damaged one that still names a
// sound folder and name of this unit comes back with no proof, which deletes nothing but a temporary
// name, and every damaged one is said; nothing outside the folder is touched.
TEST_F(UnitUploadRecordsTest, ADamagedOrHostileRecordIsNeverALeftoverAsItReads) {
    UnitNotices::take();
    std::string const sound = UnitUploadRecords::newTemporaryName();
    ASSERT_NE(UnitUploadRecords::begin(kHost, kPort, "Presets/", sound, -1), nullptr);
    ASSERT_EQ(entries().size(), 1u);
    std::string const soundFile = *entries().begin();
    std::string const genuine = read(dir.file(soundFile));
    ASSERT_FALSE(genuine.empty());
    auto replaced = [&](std::string const& what, std::string const& with) {
        std::string text = genuine;
        size_t const at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    // A record of a name of the target's own of `whole` bytes, its proof lines from "source=" on
    // replaced by `proof`.
    auto ownName = [&](std::string const& whole, std::string const& proof) {
        std::string text = replaced(sound + "\nwhole=-1", "Club Night\nwhole=" + whole);
        size_t const from = text.find("source=");
        return text.substr(0, from) + proof + "\n";
    };
    // `fields` keeping `bytes` after them, where a record keeps the bytes sent.
    auto keeping = [](std::string fields, std::string const& bytes, char pad = '\n') {
        fields.resize(4096, pad);
        return fields + bytes;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a user's file", replaced(sound, "Club Night")},
        {"a path that climbs", replaced(sound, "../" + UnitUploadRecords::newTemporaryName())},
        {"a folder that climbs", replaced("Presets/", "../")},
        {"a folder that climbs inside", replaced("Presets/", "Presets/../")},
        {"a folder with a line break", replaced("Presets/", "Pre\r\nsets/")},
        {"a folder with a NUL", replaced("Presets/", std::string("Pre\0sets/", 9))},
        {"port 0", replaced(std::to_string(kPort), "0")},
        {"a port too large", replaced(std::to_string(kPort), "70000")},
        {"a second name", genuine + genuine.substr(genuine.rfind('\n', genuine.size() - 2) + 1)},
        {"cut short", genuine.substr(0, genuine.size() / 2)},
        {"empty", ""},
        {"huge", genuine + std::string(1 << 20, 'x')},
        // A name of the target's own comes out only with the sizes that keep a whole file safe.
        {"a user's file with a size", replaced(sound + "\nwhole=-1", "Club Night\nwhole=0")},
        {"a cut size at the whole size",
         replaced(sound + "\nwhole=-1\ncut=-1", "Club Night\nwhole=9\ncut=9")},
        {"a cut size below -1", replaced(sound + "\nwhole=-1\ncut=-1", "Club Night\nwhole=9\ncut=-2")},
        {"a size with a leading zero", replaced(sound + "\nwhole=-1", "Club Night\nwhole=09")},
        {"a size that is no number", replaced(sound + "\nwhole=-1", "Club Night\nwhole=9 bytes")},
        {"a size too large", replaced(sound + "\nwhole=-1", "Club Night\nwhole=99999999999999999999")},
        {"a temporary name with sizes", replaced("whole=-1", "whole=9")},
        {"a name with a slash", replaced(sound + "\nwhole=-1", "Presets/Club Night\nwhole=9")},
        {"a name that climbs", replaced(sound + "\nwhole=-1", "..\nwhole=9")},
        {"a hidden name of another's", replaced(sound + "\nwhole=-1", ".bashrc\nwhole=9")},
        {"a name with a control byte", replaced(sound + "\nwhole=-1", "Club\x1bNight\nwhole=9")},
        {"a name with a NUL", replaced(sound + "\nwhole=-1", std::string("Club\0Night\nwhole=9", 19))},
        {"a folder from the root", replaced("Presets/", "/etc/")},
        {"bytes for a temporary name", keeping(replaced("held=0", "held=4"), "abcd")},
        {"bytes of another size", keeping(ownName("9", "source=\noffset=0\ndigest=\nheld=4"), "abcd")},
        {"fewer bytes than it says", keeping(ownName("5", "source=\noffset=0\ndigest=\nheld=5"), "abcd")},
        {"more bytes than it says", keeping(ownName("4", "source=\noffset=0\ndigest=\nheld=4"), "abcde")},
        {"bytes with no fields padding before them",
         ownName("4", "source=\noffset=0\ndigest=\nheld=4") + "abcd"},
        {"fields padded with another byte",
         keeping(ownName("4", "source=\noffset=0\ndigest=\nheld=4"), "abcd", ' ')},
        {"bytes beside a local file",
         keeping(ownName("4", "source=/image\noffset=0\ndigest=" + std::string(40, 'a') + "\nheld=4"),
                 "abcd")},
        {"a local file that is no absolute path",
         ownName("1", "source=image\noffset=0\ndigest=" + std::string(40, 'a') + "\nheld=0")},
        {"a count of starts that is no number", replaced("starts=0", "starts=x")},
        {"a count of bytes that is no number", replaced("held=0", "held=x")},
        {"the first form with a user's file",
         replaced("rz4control unit upload 6", "rz4control unit upload 1")
             .replace(genuine.find("name="), std::string::npos, "name=Club Night\n")},
        {"the first form with sizes", replaced("rz4control unit upload 6", "rz4control unit upload 1")},
        {"the fourth form with its hex missing",
         replaced("rz4control unit upload 6", "rz4control unit upload 4")},
        {"the fourth form with hex of another size",
         ownName("9", "source=\noffset=0\ndigest=\nbytes=00").replace(0, 24, "rz4control unit upload 4")},
    };
    // Named as records are: the sound one's name with other hex digits.
    std::string const recordPrefix = soundFile.substr(0, soundFile.size() - 16);
    auto recordName = [&](unsigned number) {
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016x", number);
        return recordPrefix + digits;
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        write(dir.file(recordName(unsigned(i))), cases[i].text);
    // A link in a record's place, to a sound record outside the folder; a fifo, which must not hold
    // the sweep; a sound record under a name no record has.
    testsupport::TempDir outside;
    write(outside.file("record"), replaced(sound, UnitUploadRecords::newTemporaryName()));
    std::string const linkName = recordName(0xfff1);
    fs::create_symlink(outside.file("record"), dir.file(linkName));
    ASSERT_EQ(::mkfifo(dir.file(recordName(0xfff2)).c_str(), 0600), 0);
    write(dir.file("notes.txt"), replaced(sound, UnitUploadRecords::newTemporaryName()));

    std::vector<std::unique_ptr<Record>> taken = UnitUploadRecords::leftovers(kHost, kPort);
    std::multiset<std::string> named;
    for (auto const& record : taken) {
        EXPECT_EQ(record->unitFolder(), "Presets/");
        EXPECT_TRUE(record->name() == sound || record->name() == "Club Night") << record->name();
        EXPECT_EQ(record->openSource(), -1) << record->name() << ": no proof";
        named.insert(record->name());
    }
    EXPECT_GE(named.count(sound), 1u);
    std::vector<UnitNotices::Notice> const told = UnitNotices::take();
    EXPECT_EQ(told.size(), UnitNotices::kMostWaiting) << "every damaged one is said (up to the notices kept)";
    for (auto const& notice : told) EXPECT_EQ(notice.text, UnitNotices::kUndecidedText) << notice.cause;
    EXPECT_NE(read(outside.file("record")), "") << "what a link names is never removed";
    EXPECT_TRUE(fs::is_symlink(dir.file(linkName)));
    EXPECT_TRUE(fs::exists(dir.file("notes.txt"))) << "a file that is no record is not ours to remove";
    taken.clear();
    // One that names nothing is removed once said; one that names a file stays until it is decided.
    std::multiset<std::string> again;
    for (auto const& record : UnitUploadRecords::leftovers(kHost, kPort)) again.insert(record->name());
    EXPECT_EQ(again, named);
}

// A record names the folder and name it was given, and nothing else: one that could not be read
// back as given is refused when the upload begins.
TEST_F(UnitUploadRecordsTest, AnUploadWhoseRecordCouldNotBeReadBackGetsNone) {
    std::string const name = UnitUploadRecords::newTemporaryName();
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "../", name, -1), nullptr);
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "", "Club Night", -1), nullptr);
    EXPECT_EQ(UnitUploadRecords::begin("127.0.0.61\nport=21", kPort, "", name, -1), nullptr);
    EXPECT_EQ(UnitUploadRecords::begin(kHost, 0, "", name, -1), nullptr);
    EXPECT_EQ(UnitUploadRecords::begin(std::string(8192, 'h'), kPort, "", name, -1), nullptr);
    EXPECT_TRUE(entries().empty());

    UnitUploadRecords::setFolder(dir.file("missing"));
    EXPECT_EQ(UnitUploadRecords::begin(kHost, kPort, "", name, -1), nullptr);
    EXPECT_TRUE(UnitUploadRecords::leftovers(kHost, kPort).empty());
}

// A record of the last version's form keeps the bytes sent as hex. It still loads, its hex read only
// when a comparison asks, and still proves them; rewritten, it takes the present form, bytes and
// all. Hex that is no hex loads but proves nothing.
TEST_F(UnitUploadRecordsTest, ARecordOfTheLastVersionWithItsBytesAsHexStillLoadsAndProves) {
    std::string const sent = unitpeer::noise(3000, 21);
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : sent) hex += std::string{digits[c >> 4], digits[c & 15]};
    auto lastVersion = [&](std::string const& name, std::string const& bytes) {
        return "rz4control unit upload 4\nhost=" + std::string(kHost) + "\nport=" + std::to_string(kPort) +
               "\nfolder=presets/\nname=" + name + "\nwhole=3000\ncut=1200\nstarts=0\nsource=\noffset=0\n" +
               "digest=\nbytes=" + bytes + "\n";
    };
    write(dir.file("upload-00000000000000b1"), lastVersion("Preset_5.preset", hex));
    std::string damaged = hex;
    damaged[2000] = 'x';
    write(dir.file("upload-00000000000000b2"), lastVersion("Preset_6.preset", damaged));

    std::map<std::string, std::unique_ptr<Record>> taken;
    for (auto& record : UnitUploadRecords::leftovers(kHost, kPort)) taken[record->name()] = std::move(record);
    ASSERT_EQ(taken.size(), 2u);
    Record& kept = *taken["Preset_5.preset"];
    EXPECT_TRUE(kept.proof().bytes.empty()) << "a start reads no bytes sent";
    EXPECT_EQ(kept.proof().held, 3000);
    EXPECT_EQ(kept.cutSize(), 1200);
    EXPECT_EQ(keptBytes(kept), sent);
    EXPECT_EQ(keptBytes(*taken["Preset_6.preset"]), "") << "hex that is no hex proves nothing";

    for (auto& [name, record] : taken) record->countStart();
    taken.clear();
    UnitUploadRecords::flush();
    EXPECT_EQ(read(dir.file("upload-00000000000000b1")).substr(0, 25), "rz4control unit upload 6\n");
    EXPECT_EQ(fs::file_size(dir.file("upload-00000000000000b1")), 4096u + sent.size());
    for (auto& record : UnitUploadRecords::leftovers(kHost, kPort)) {
        EXPECT_EQ(record->starts(), 1) << record->name();
        EXPECT_EQ(record->cutSize(), 1200) << record->name();
        EXPECT_EQ(keptBytes(*record), record->name() == "Preset_5.preset" ? sent : "") << record->name();
    }
}

/// The bytes the calling thread has written to files so far, by the kernel's count.
long long writtenByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

// The bytes of a record are written by the records' worker: the upload's thread, which begins the
// record as the unit takes the STOR, never writes them itself.
TEST_F(UnitUploadRecordsTest, ARecordOfBytesIsWrittenOffTheCallingThread) {
    std::string const sent = unitpeer::noise(4u << 20, 51);
    long long const before = writtenByThisThread();
    ASSERT_GE(before, 0) << "no count of this thread's writes";
    auto record = UnitUploadRecords::begin(kHost, kPort, "presets/", "Preset_7.preset",
                                           static_cast<long long>(sent.size()), bytesOf(sent));
    ASSERT_NE(record, nullptr);
    UnitUploadRecords::flush();
    EXPECT_LT(writtenByThisThread() - before, 4096) << "the bytes sent went through the calling thread";
    EXPECT_EQ(keptBytes(*record), sent) << "yet the record keeps them all";
}

// A run killed while its record of bytes is written leaves either no record or a whole one: never
// one that names the unit's file with a part of the bytes sent.
TEST_F(UnitUploadRecordsTest, ARunKilledWhileItsRecordIsWrittenLeavesNoHalfRecord) {
    std::string const sent = unitpeer::noise(4u << 20, 31);
    for (int delayMs : {0, 1, 3, 10, 30}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            UnitUploadRecords::Proof proof = bytesOf(sent);
            char said = 'y';
            if (::write(ready[1], &said, 1) != 1) ::_exit(1);
            std::unique_ptr<Record> upload = UnitUploadRecords::begin(
                kHost, kPort, "", "updRZ4Tar", static_cast<long long>(sent.size()), std::move(proof));
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        ASSERT_EQ(::read(ready[0], &said, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        for (std::string const& name : entries())
            if (name.compare(0, 7, "upload-") == 0)
                EXPECT_EQ(fs::file_size(dir.file(name)), 4096u + sent.size()) << "killed after " << delayMs << " ms";
        std::vector<std::unique_ptr<Record>> taken = UnitUploadRecords::leftovers(kHost, kPort);
        ASSERT_LE(taken.size(), 1u);
        if (!taken.empty()) EXPECT_TRUE(keptBytes(*taken[0]) == sent) << "killed after " << delayMs << " ms";
        for (auto& record : taken) record->gone();
        for (std::string const& name : entries()) fs::remove(dir.file(name));
    }
}

// All records together keep at most kAllRecordsBytes of what was sent. A record past that keeps its
// fields alone: it loads, but proves nothing, so the start spares the file it names, where the
// record within the cap has its cut removed.
TEST_F(UnitUploadRecordsTest, ARecordPastTheCapKeepsNoBytesAndTheFileItNamesIsSpared) {
    fs::create_directories(dir.file("unit/presets"));
    TransferLimits::setOverride(TransferLimits());
    rz4test::FtpPeer unit("127.0.28.61", dir.file("unit"), {});
    std::string const proven = unitpeer::noise(3000, 41);
    std::string const capped = unitpeer::noise(3000, 42);
    {
        auto record = UnitUploadRecords::begin(unit.host(), unit.port(), "presets/", "Preset_1.preset", 3000,
                                               bytesOf(proven));
        ASSERT_NE(record, nullptr);
        // The unit's time while the upload ran, as the watch of the upload gives it.
        record->timeKeeper()(static_cast<long long>(::time(nullptr)));
        UnitUploadRecords::flush();
    }
    // Another record takes all the room but a little (its file sparse: what counts is its size).
    std::string const filler = dir.file("upload-00000000000000f0");
    write(filler, "");
    fs::resize_file(filler, UnitUploadRecords::kAllRecordsBytes - (4096 + 3000) - 5000);
    ASSERT_NE(UnitUploadRecords::begin(unit.host(), unit.port(), "presets/", "Preset_2.preset", 3000, bytesOf(capped)),
              nullptr);
    UnitUploadRecords::flush();
    fs::remove(filler);
    for (std::string const& name : entries())
        if (name.compare(0, 7, "upload-") == 0) EXPECT_LE(fs::file_size(dir.file(name)), 4096u + 3000u) << name;

    {
        std::map<std::string, std::unique_ptr<Record>> taken;
        for (auto& record : UnitUploadRecords::leftovers(unit.host(), unit.port())) taken[record->name()] = std::move(record);
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(keptBytes(*taken["Preset_1.preset"]), proven);
        EXPECT_EQ(taken["Preset_2.preset"]->proof().held, 0);
        EXPECT_EQ(taken["Preset_2.preset"]->openSource(), -1) << "past the cap a record proves nothing";
    }

    // The unit holds the start of each, as cut uploads leave them.
    write(dir.file("unit/presets/Preset_1.preset"), proven.substr(0, 1000));
    write(dir.file("unit/presets/Preset_2.preset"), capped.substr(0, 1000));
    UnitAbilities::forgetAllForTests();
    std::string listing;
    auto list = CurlTransfer::unit(nullptr, unit.host(), unit.port(), "presets/", TransferLimits::listing());
    list->listNamesOnly();
    list->receiveListingInto(listing);
    // The first transfer to a unit runs its start's sweep: that is the upload's way, above the engine.
    ASSERT_EQ(UnitUpload(*list).perform(), CurlTransfer::Outcome::Done) << list->failureText();
    EXPECT_FALSE(fs::exists(dir.file("unit/presets/Preset_1.preset"))) << "the cut proven ours goes";
    EXPECT_EQ(read(dir.file("unit/presets/Preset_2.preset")), capped.substr(0, 1000)) << "the other is spared";
    EXPECT_TRUE(UnitUploadRecords::leftovers(unit.host(), unit.port()).empty());
}

}  // namespace
