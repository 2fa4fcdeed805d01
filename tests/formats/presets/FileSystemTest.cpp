/*
 * Tests FileSystem against a real temporary folder: forming places, reading and saving whole
 * RZ4File records, deleting, copying, renaming, listing and finding free names. Everything hangs
 * on one static writable path, which SetUp points at a new folder before each test. Asking
 * FileSystem for a place in a folder creates that folder, so the tests use std::filesystem
 * directly when they must see whether it exists. Failed reads and saves throw an OV4Exception with
 * a fixed text and must leave both the record's counts and any older file as they were.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/RZ4File.h"
#include "tests/presets/PresetTestSupport.h"

namespace fs = std::filesystem;
using rz4test::Bytes;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    // The path is static and outlives the fixture, so a test that clears it does no harm to the
    // next one: it is set again here.
    void SetUp() override { FileSystem::setWritablePath(_temp.path()); }

    // Builds the path without creating anything, unlike FileSystem::getFilePath; an empty name
    // gives the folder with a trailing slash.
    std::string place(std::string const& folder, std::string const& name = "") const {
        return _temp.path() + "/" + folder + "/" + name;
    }
    std::string thrownBy(std::function<void()> const& action) {
        try {
            action();
        } catch (OV4::OV4Exception const& e) {
            return e.what();
        }
        // A text that no case expects, so a missing exception shows up as a readable mismatch.
        return "(nothing thrown)";
    }

    rz4test::TempFolder _temp;
    std::unique_ptr<RZ4File> _file = std::make_unique<RZ4File>();
};

// --- Names and places ---

TEST_F(FileSystemTest, StrippingRemovesExactlyTheNineReservedCharacters) {
    struct Case {
        const char* name;
        const char* stripped;
    };
    // The third row is made up of reserved characters alone and ends up empty, a name that the
    // calls below treat as the folder itself. Bytes of UTF-8 letters pass through untouched.
    const Case cases[] = {
        {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
        {"Live 02 (copy) & co.!#$%'+,-;=@[]^_`{}~", "Live 02 (copy) & co.!#$%'+,-;=@[]^_`{}~"},
        {"<>:\"/\\|?*", ""},
        {"B\xC3\xBChne/1", "B\xC3\xBChne1"},
        {"", ""},
    };
    for (auto const& c : cases) EXPECT_EQ(FileSystem::stripReservedCharacters(c.name), c.stripped) << c.name;
}

TEST_F(FileSystemTest, APlaceInAFolderCreatesTheFolderBelowTheWritableFolder) {
    EXPECT_EQ(FileSystem::getFilePath(), _temp.path() + "/");
    // Has to be checked before getFilePath is called, which creates the folder as a side effect.
    ASSERT_FALSE(fs::exists(place("Presets")));
    EXPECT_EQ(FileSystem::getFilePath("x", "Presets"), _temp.path() + "/Presets/x");
    EXPECT_TRUE(fs::is_directory(place("Presets")));
}

TEST_F(FileSystemTest, ExistenceCountsEveryKindOfEntryAndTheEmptyNameIsTheFolder) {
    // This question creates Presets, and create_directory below needs that, since it does not make
    // parent folders.
    EXPECT_TRUE(FileSystem::fileExists("", "Presets"));
    EXPECT_FALSE(FileSystem::fileExists("Live", "Presets"));
    fs::create_directory(place("Presets", "sub"));
    // The link's target does not exist, so following the link would report nothing there; the
    // entry itself must count.
    fs::create_symlink("nowhere", place("Presets", "dangling"));
    EXPECT_TRUE(FileSystem::fileExists("sub", "Presets"));
    EXPECT_TRUE(FileSystem::fileExists("dangling", "Presets"));
}

// --- Whole files ---

TEST_F(FileSystemTest, ReadingTakesFilesUpToTheRecordSizeWhole) {
    // Covers the empty file, which is valid and gives a length of 0, and 100000 bytes, the largest
    // that is accepted.
    for (size_t size : {size_t{0}, size_t{1}, size_t{100000}}) {
        Bytes bytes = rz4test::pattern(size, 7);
        rz4test::writeBytes(place("Presets", "f"), bytes);
        auto file = std::make_unique<RZ4File>();
        // Moved off the start so that a reader resetting the cursor would be noticed.
        file->cursor = file->data + 5;
        FileSystem::readFile("f", *file, "Presets");
        EXPECT_EQ(file->length, static_cast<int32_t>(size));
        EXPECT_EQ(file->remaining, static_cast<int32_t>(size));
        EXPECT_EQ(file->cursor, file->data + 5) << "the reader leaves the cursor alone";
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file->data)) << size;
    }
}

TEST_F(FileSystemTest, ReadingRefusesOversizedMissingAndUnreadableFilesWithFixedTexts) {
    rz4test::writeBytes(place("Presets", "big"), rz4test::pattern(100001));
    fs::create_directory(place("Presets", "folder"));
    struct Case {
        const char* name;
        const char* text;
    };
    // At 100001 bytes the first file is one over the limit. The empty name leads to the folder
    // itself, which cannot be read as a file.
    const Case cases[] = {
        {"big", "Filing system file too big"},
        {"missing", "Filing system error opening file"},
        {"folder", "Filing system error opening file"},
        {"", "Filing system error opening file"},
    };
    for (auto const& c : cases) {
        // Marker values: a refused read must not touch the counts of the record it was given.
        _file->length = 3;
        _file->remaining = 2;
        EXPECT_EQ(thrownBy([&] { FileSystem::readFile(c.name, *_file, "Presets"); }), c.text) << c.name;
        EXPECT_EQ(_file->length, 3) << c.name;
        EXPECT_EQ(_file->remaining, 2) << c.name;
    }
}

TEST_F(FileSystemTest, SavingWritesTheRecordsLengthAndReplacesAnOlderFile) {
    // The older file is longer, so writing over it without cutting it short would leave 5000 -
    // 1234 = 3766 stale bytes at the end.
    rz4test::writeBytes(place("Presets", "Live"), rz4test::pattern(5000, 1));
    Bytes bytes = rz4test::pattern(1234, 3);
    std::copy(bytes.begin(), bytes.end(), _file->data);
    _file->length = static_cast<int32_t>(bytes.size());
    FileSystem::saveFile("Live", *_file, "Presets");
    EXPECT_EQ(rz4test::readBytes(place("Presets", "Live")), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(place("Presets", "Live").c_str(), &info), 0);
    // The mask also covers the set-id and sticky bits, so the mode must be exactly 0644.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A file size limit stands in for a full disk: the write fails part-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Must come before the limit is lowered: by default SIGXFSZ ends the process, while an
        // ignored signal lets the write fail with an error that the code can report.
        _signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        // Lowers the soft limit alone; the hard limit stays, because an unprivileged process could
        // not raise it again in the destructor.
        const rlimit limit{bytes, _old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _signal);
    }

private:
    rlimit _old{};
    void (*_signal)(int) = nullptr;
};

TEST_F(FileSystemTest, AFailedSaveReportsItAndLeavesTheOlderFileWholeAndNoTemporary) {
    const Bytes older = rz4test::pattern(50, 1);
    rz4test::writeBytes(place("Presets", "Live"), older);
    // A folder that is not empty, so a file cannot simply be renamed over it.
    fs::create_directories(place("Presets", "folder/inside"));
    struct Case {
        const char* name;
        const char* text;
        std::function<void()> save;
    };
    // The first name has 256 letters, one more than the 255 bytes that common file systems allow
    // for a name.
    const Case cases[] = {
        {"a name too long for the file system", "Filing system error writing file",
         [&] { FileSystem::saveFile(std::string(256, 'n'), *_file, "Presets"); }},
        {"a folder in the file's place", "Filing system error writing file",
         [&] { FileSystem::saveFile("folder", *_file, "Presets"); }},
        {"the disk full part-way", "Filing system error writing file",
         [&] {
             // The limit applies to the whole process, so it lives for this one save. It is lifted
             // while the exception leaves the lambda, before the checks run.
             FileSizeLimit limit(64);
             FileSystem::saveFile("Live", *_file, "Presets");
         }},
    };
    // The lambdas hold references, so they see this length although it is set after them. With
    // 1000 bytes to write, the 64-byte limit strikes part-way.
    _file->length = 1000;
    for (auto const& c : cases) {
        EXPECT_EQ(thrownBy(c.save), c.text) << c.name;
        EXPECT_EQ(rz4test::readBytes(place("Presets", "Live")), older) << c.name;
        EXPECT_TRUE(fs::is_directory(place("Presets", "folder/inside"))) << c.name;
        std::vector<std::string> names;
        // The listing must show the two original entries and nothing else, which is how a leftover
        // temporary file would be caught.
        for (auto const& entry : fs::directory_iterator(place("Presets"))) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Live", "folder"})) << c.name;
    }
}

TEST_F(FileSystemTest, WithoutAWritableFolderNoPlaceIsFormed) {
    FileSystem::setWritablePath("");
    // The result is empty rather than "/", so that a folder name is not attached to the root of
    // the file system.
    EXPECT_EQ(FileSystem::getFilePath(), "");
    EXPECT_THROW(FileSystem::getFilePath("x", "Presets"), fs::filesystem_error);
    _file->length = 1;
    EXPECT_THROW(FileSystem::saveFile("x", *_file, "Presets"), fs::filesystem_error);
}

// --- Entries ---

TEST_F(FileSystemTest, DeletingTheEmptyNameEmptiesTheFolderWhichComesBackEmpty) {
    rz4test::writeBytes(place("PresetsTemp", "a"), {1});
    rz4test::writeBytes(place("PresetsTemp", "sub/b"), {2});
    FileSystem::deleteFile("", "PresetsTemp");
    // Asked of std::filesystem first, because the fileExists call that follows creates the folder
    // again.
    EXPECT_FALSE(fs::exists(place("PresetsTemp")));
    EXPECT_TRUE(FileSystem::fileExists("", "PresetsTemp"));
    EXPECT_TRUE(fs::is_empty(place("PresetsTemp")));
}

TEST_F(FileSystemTest, DeletingOneFileLeavesItsNeighboursAndAMissingFileIsNoError) {
    rz4test::writeBytes(place("Presets", "a"), {1});
    rz4test::writeBytes(place("Presets", "b"), {2});
    FileSystem::deleteFile("a", "Presets");
    EXPECT_NO_THROW(FileSystem::deleteFile("missing", "Presets"));
    EXPECT_FALSE(fs::exists(place("Presets", "a")));
    EXPECT_TRUE(fs::exists(place("Presets", "b")));
}

TEST_F(FileSystemTest, CopyReplacesTheDestinationAndRenameMovesWithinTheFolder) {
    rz4test::writeBytes(place("Presets", "src"), rz4test::pattern(300, 1));
    // Longer than the source, 900 bytes against 300, so a copy that failed to cut the old file
    // short would be noticed.
    rz4test::writeBytes(place("PresetsTemp", "dst"), rz4test::pattern(900, 2));
    FileSystem::copyFile("src", "dst", "Presets", "PresetsTemp");
    EXPECT_EQ(rz4test::readBytes(place("PresetsTemp", "dst")), rz4test::pattern(300, 1));

    FileSystem::renameFile("src", "moved", "Presets");
    EXPECT_FALSE(fs::exists(place("Presets", "src")));
    EXPECT_EQ(rz4test::readBytes(place("Presets", "moved")), rz4test::pattern(300, 1));
}

TEST_F(FileSystemTest, ListingNamesRegularFilesAndLinksToThemUnderTheirOwnNames) {
    rz4test::writeBytes(place("Presets", "Live 02"), {1});
    rz4test::writeBytes(place("Presets", ".hidden"), {2});
    rz4test::writeBytes(place("Elsewhere", "target"), {3});
    fs::create_directory(place("Presets", "sub"));
    // A relative link target is resolved from the folder that holds the link, hence the step up to
    // Elsewhere. The listing must give the name link, not target.
    fs::create_symlink("../Elsewhere/target", place("Presets", "link"));
    fs::create_symlink("missing", place("Presets", "dangling"));
    // A link to itself can never be resolved; the listing has to skip it rather than fail.
    fs::create_symlink("loop", place("Presets", "loop"));
    fs::create_directory_symlink("sub", place("Presets", "dirlink"));

    std::vector<std::string> names = {"kept"};
    FileSystem::getFileList(names, "Presets");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "kept") << "the list is appended to";
    // The first entry was there before the call and stays in place; the rest are sorted so that
    // this test does not depend on the listing's order.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", ".hidden", "Live 02", "link"}));
}

TEST_F(FileSystemTest, ListingOrdersNamesAsPeopleDoCaseAsideNumbersByValue) {
    // Numbers compare by value, so 9, 10 and 100 follow each other whatever the case of Live. "A
    // 02" and "a 2" tie on both counts, and the bytes decide: A is 0x41, a is 0x61. Names starting
    // with a non-ASCII byte come after z.
    const std::vector<std::string> expected = {"A 02",    "a 2",   "Apple",  "Live 9",   "live 10",
                                               "Live 100", "Mix",  "Show 7 02", "zed",   "\xC3\x89t\xC3\xA9"};
    // Created in an order of their own, so that the file system's order tells nothing.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) rz4test::writeBytes(place("Presets", *it), {1});
    // Sorted with the others this name would land between Apple and Live 9, so finding it in front
    // shows that it was left out of the ordering.
    std::vector<std::string> names = {"kept, unordered"};
    FileSystem::getFileList(names, "Presets");
    ASSERT_EQ(names.size(), expected.size() + 1);
    EXPECT_EQ(names.front(), "kept, unordered") << "only the names found are ordered";
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), expected);

    // A strict weak order: never both ways; names equal but for case or leading zeros by their bytes.
    for (auto const& a : expected)
        for (auto const& b : expected) EXPECT_FALSE(FileSystem::comesBefore(a, b) && FileSystem::comesBefore(b, a));
    EXPECT_TRUE(FileSystem::comesBefore("A 02", "a 2"));
    EXPECT_FALSE(FileSystem::comesBefore("a 2", "a 2"));
    // When one name runs out first, the shorter one leads.
    EXPECT_TRUE(FileSystem::comesBefore("Take 2", "take 2b"));
    EXPECT_TRUE(FileSystem::comesBefore("x9", "x10"));
    EXPECT_TRUE(FileSystem::comesBefore("x", "x0"));
}

TEST_F(FileSystemTest, ListingAMissingFolderCreatesItAndFindsNothing) {
    std::vector<std::string> names;
    FileSystem::getFileList(names, "Presets");
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(fs::is_directory(place("Presets")));
}

TEST_F(FileSystemTest, AFreeNameContinuesATwoDigitSuffixOrStartsAtTwo) {
    struct Case {
        const char* name;
        const char* unique;
    };
    // The folder is empty, yet Live gives "Live 02": the plain name itself is not offered. A
    // suffix is two digits after white space with some name before it, so "Show 7" and " 05" gain
    // a new one. The tab before 12 comes back as a space, and 99 grows to three digits.
    const Case cases[] = {
        {"Live", "Live 02"},     {"Live 05", "Live 06"}, {"Live 99", "Live 100"}, {"Mix", "Mix 02"},
        {"Show 7", "Show 7 02"}, {"A 05", "A 06"},       {"tab\t12", "tab 13"},   {" 05", " 05 02"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(FileSystem::getUniqueFileName(c.name, "Presets"), c.unique) << c.name;
}

TEST_F(FileSystemTest, AFreeNameIsTheFirstGapFromTheStartNumber) {
    rz4test::writeBytes(place("Presets", "Live 03"), {1});
    EXPECT_EQ(FileSystem::getUniqueFileName("Live", "Presets"), "Live 02");
    rz4test::writeBytes(place("Presets", "Live 02"), {1});
    EXPECT_EQ(FileSystem::getUniqueFileName("Live", "Presets"), "Live 04");
    fs::create_directory(place("Presets", "Live 04"));
    // Counting starts at 02, one after the suffix given; 02 and 03 are files and 04 is a folder,
    // so 05 is the first free name.
    EXPECT_EQ(FileSystem::getUniqueFileName("Live 01", "Presets"), "Live 05") << "any entry takes a name";
}

}  // namespace
