/*
 * Checks that a file written through a temporary either replaces its target completely or leaves
 * it untouched. Each test works in a fresh folder of its own, looks at the target's content and
 * counts the folder's entries, so a stray temporary shows up as one entry too many. The cases
 * cover commit, destruction without commit, an explicit abandon, targets that cannot be created or
 * replaced, and very long names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/io/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/atomicfileXXXXXX";
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and is copied only afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string read(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    /// Names in the folder, so a temporary left behind shows.
    size_t entries() {
        // Subfolders count as one entry each and are not entered; the iterator skips "." and "..".
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    mode_t modeOf(std::string const& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }

    std::string folder;
};

TEST_F(AtomicFileTest, ACommittedFileReplacesTheOldOneWithTheModeAskedWhateverTheUmask) {
    const std::string path = folder + "/settings.xml";
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0644);
    // With an empty mask nothing is filtered from the mode, so 0600 must come from the argument
    // and not from the mask or the old file's 0644. The mask belongs to the whole process and is
    // restored before any assertion can leave the test.
    const mode_t before = ::umask(0);
    const bool written = fw::writeFileAtomically(path, "new", 0600);
    ::umask(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(read(path), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AFileNotCommittedLeavesTheOldOneAndNoTemporary) {
    const std::string path = folder + "/data.xml";
    std::ofstream(path) << "kept";
    {
        // The inner scope ends without a commit, so the destructor has to remove the temporary.
        fw::AtomicFile file(path, 0644);
        ASSERT_TRUE(file.ok());
        EXPECT_TRUE(file.write("half", 4));
        EXPECT_EQ(file.written(), 4u);
        EXPECT_TRUE(fs::exists(file.temporaryPath()));
    }
    EXPECT_EQ(read(path), "kept");
    EXPECT_EQ(entries(), 1u);

    // This object is still alive when the entries are counted, so abandon() itself must remove the
    // temporary, and a later commit must fail.
    fw::AtomicFile abandoned(path, 0644);
    abandoned.write("x", 1);
    abandoned.abandon();
    EXPECT_FALSE(abandoned.commit());
    EXPECT_EQ(read(path), "kept");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AFileThatCannotBeMadeOrRenamedFailsAndLeavesNothing) {
    EXPECT_FALSE(fw::writeFileAtomically(folder + "/missing/file", "x", 0644));
    // A folder under the target's name cannot be replaced by a file.
    fs::create_directory(folder + "/taken");
    EXPECT_FALSE(fw::writeFileAtomically(folder + "/taken", "x", 0644));
    EXPECT_TRUE(fs::is_directory(folder + "/taken"));
    // The one entry is the folder "taken" itself.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ANameAsLongAsTheFolderTakesIsWrittenThroughAHiddenNameOfFixedLength) {
    // File systems on Linux commonly limit a name to 255 bytes, so a temporary named by extending
    // the longest target would not fit.
    for (size_t length : {size_t(1), size_t(242), size_t(243), size_t(255)}) {
        const std::string name(length, 'n');
        fw::AtomicFile file(folder + "/" + name, 0644);
        ASSERT_TRUE(file.ok()) << length;
        const std::string temporary = fs::path(file.temporaryPath()).filename();
        EXPECT_EQ(temporary.size(), 21u) << temporary;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(temporary.rfind(".rz4-", 0), 0u) << temporary;
        EXPECT_TRUE(file.write("x", 1));
        EXPECT_TRUE(file.commit()) << length;
        EXPECT_EQ(read(folder + "/" + name), "x");
    }
    // The four lengths give four different targets, and no temporary remains beside them.
    EXPECT_EQ(entries(), 4u);
}

}  // namespace
